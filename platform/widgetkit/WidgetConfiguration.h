#pragma once

#include "ui/Color.h"
#include "widgetkit/Timeline.h"
#include "widgetkit/WidgetFamily.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class View;
}

namespace widgetkit {

// The view of one entry, with the colour the host paints the widget's whole container in.
struct WidgetContent {
    std::shared_ptr<ui::View> view;
    std::optional<ui::Color> containerBackground;
};

// Gives a view the container background of the widget it is shown in.
WidgetContent containerBackground(std::shared_ptr<ui::View> view, ui::Color color);

// A widget's configuration: its kind, provider and content, and what the gallery shows.
// The provider and its entries are held without their types, so the host can drive any widget.
class WidgetConfiguration {
public:
    using AnyEntry = std::shared_ptr<const TimelineEntry>;
    struct AnyTimeline {
        std::vector<AnyEntry> entries;
        TimelineReloadPolicy policy;
    };
    struct AnyProvider {
        std::function<AnyEntry(const TimelineProviderContext&)> placeholder;
        std::function<void(const TimelineProviderContext&, std::function<void(AnyEntry)>)> getSnapshot;
        std::function<void(const TimelineProviderContext&, std::function<void(AnyTimeline)>)> getTimeline;
    };
    using Content = std::function<WidgetContent(const TimelineEntry&)>;

    WidgetConfiguration(std::string kind, AnyProvider provider, Content content);

    // Modifiers, in the manner of a declarative configuration.
    WidgetConfiguration& supportedFamilies(std::vector<WidgetFamily> families);
    WidgetConfiguration& configurationDisplayName(std::string name);
    WidgetConfiguration& description(std::string text);
    WidgetConfiguration& contentMarginsDisabled();

    const std::string& kind() const { return kind_; }
    const AnyProvider& provider() const { return provider_; }
    WidgetContent content(const TimelineEntry& entry) const { return content_(entry); }
    // Every family when none were named.
    const std::vector<WidgetFamily>& families() const { return families_; }
    bool supports(WidgetFamily family) const;
    const std::string& displayName() const { return displayName_; }
    const std::string& descriptionText() const { return description_; }
    bool marginsDisabled() const { return marginsDisabled_; }

private:
    std::string kind_;
    AnyProvider provider_;
    Content content_;
    std::vector<WidgetFamily> families_;
    std::string displayName_;
    std::string description_;
    bool marginsDisabled_ = false;
};

// A configuration without user settings: the provider's entries, each shown by content.
template <class Provider, class ContentFunction>
WidgetConfiguration StaticConfiguration(std::string kind, std::shared_ptr<const Provider> provider,
                                        ContentFunction content) {
    using Entry = typename Provider::EntryType;
    WidgetConfiguration::AnyProvider erased;
    erased.placeholder = [provider](const TimelineProviderContext& context) -> WidgetConfiguration::AnyEntry {
        return std::make_shared<Entry>(provider->placeholder(context));
    };
    erased.getSnapshot = [provider](const TimelineProviderContext& context,
                                    std::function<void(WidgetConfiguration::AnyEntry)> completion) {
        provider->getSnapshot(
            context, [completion](Entry entry) { completion(std::make_shared<Entry>(std::move(entry))); });
    };
    erased.getTimeline = [provider](const TimelineProviderContext& context,
                                    std::function<void(WidgetConfiguration::AnyTimeline)> completion) {
        provider->getTimeline(context, [completion](Timeline<Entry> timeline) {
            WidgetConfiguration::AnyTimeline any{{}, timeline.policy};
            for (auto& entry : timeline.entries)
                any.entries.push_back(std::make_shared<Entry>(std::move(entry)));
            completion(std::move(any));
        });
    };
    return WidgetConfiguration(std::move(kind), std::move(erased), [content](const TimelineEntry& entry) {
        return content(static_cast<const Entry&>(entry));
    });
}

// One widget of a bundle.
class Widget {
public:
    virtual ~Widget() = default;
    virtual WidgetConfiguration body() const = 0;
};

// The widgets an extension offers.
class WidgetBundle {
public:
    virtual ~WidgetBundle() = default;
    virtual std::vector<std::shared_ptr<Widget>> body() const = 0;
};

} // namespace widgetkit
