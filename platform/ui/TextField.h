#pragma once

#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/TextInput.h"

#include <memory>
#include <string>

namespace ui {

class Button;
class Label;

enum class TextFieldViewMode { never, whileEditing, always };
enum class TextAutocapitalization { none, words, sentences, allCharacters };

// One line of editable text: typed text goes to the end, Backspace removes the last
// character, a placeholder shows while it is empty and an optional clear button empties it.
// A touch makes it the first responder; Return and every other key go on up the chain.
class TextField : public Control, public TextInputResponder {
public:
    explicit TextField(Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    TextAutocapitalization autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(TextAutocapitalization type) { autocapitalization_ = type; }
    void setFont(const Font& font);

    bool isEditing() const { return isFirstResponder(); }
    bool isClearButtonShown() const;
    const std::shared_ptr<Button>& clearButton() const { return clearButton_; }

    bool canBecomeFirstResponder() const override { return true; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void pressesBegan(const PressSet& presses, Event* event) override;

    void layoutSubviews() override;

private:
    std::string capitalized(const std::string& typed) const;
    void refresh();

    std::string text_;
    std::string placeholder_;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::never;
    TextAutocapitalization autocapitalization_ = TextAutocapitalization::none;
    std::shared_ptr<Label> label_;
    std::shared_ptr<View> caret_;
    std::shared_ptr<Button> clearButton_;
};

} // namespace ui
