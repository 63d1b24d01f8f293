/*
 * A one-line text control that shows its text, or a grey placeholder when empty, in a single
 * label. It also shows a caret view after the text while first responder, and a clear button that
 * follows the clear-button mode. Setters that change what is shown go through refresh, which
 * updates the label and requests layout; layoutSubviews then places the clear button, label and
 * caret. Typed text is appended through insertText after capitalization against the existing text.
 * Backspace, as a key press or a deleteBackward call, removes the last UTF-8 character, and a
 * touch down makes the field first responder.
 */
#include "ui/TextField.h"

#include "ui/Appearance.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Press.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {

constexpr double horizontalInset = 6;
constexpr double clearButtonSize = 22;
constexpr double caretWidth = 2;

// True for empty or all-space text, or when the last non-space character is '.', '!' or '?' and at
// least one space follows it: "Hi." gives false, "Hi. " gives true.
bool isSentenceStart(const std::string& before) {
    auto end = before.find_last_not_of(' ');
    if (end == std::string::npos) return true;
    char last = before[end];
    return end + 1 < before.size() && (last == '.' || last == '!' || last == '?');
}

// True at the very start or right after a space.
bool isWordStart(const std::string& before) {
    return before.empty() || before.back() == ' ';
}

} // namespace

TextField::TextField(Rect frame) : Control(frame) {
    setBackgroundColor(Color::whiteColor());
    setCornerRadius(5);
    label_ = std::make_shared<Label>();
    label_->setFont(Font::systemFont(15));
    label_->setUserInteractionEnabled(false);
    addSubview(label_);
    caret_ = std::make_shared<View>();
    caret_->setBackgroundColor(Appearance::tintColor());
    caret_->setUserInteractionEnabled(false);
    addSubview(caret_);
    clearButton_ = std::make_shared<Button>();
    clearButton_->setTitle("\u2715");
    clearButton_->setTitleColor(Color::systemGray());
    // The clear button empties the text through setText, so the placeholder comes back.
    clearButton_->addAction([this](Control&, Event*) { setText(""); }, touchUpInside);
    addSubview(clearButton_);
    // The relayout after becoming first responder lets layoutSubviews show the caret and, in
    // whileEditing mode, the clear button.
    addAction(
        [](Control& field, Event*) {
            field.becomeFirstResponder();
            field.setNeedsLayout();
        },
        touchDown);
    refresh();
}

void TextField::setText(const std::string& text) {
    text_ = text;
    refresh();
}

void TextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    refresh();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
    clearButtonMode_ = mode;
    refresh();
}

// Only the label changes and the text is the same, so a relayout is enough without refresh.
void TextField::setFont(const Font& font) {
    label_->setFont(font);
    setNeedsLayout();
}

// Empty text never shows the clear button, whatever the mode.
bool TextField::isClearButtonShown() const {
    if (text_.empty()) return false;
    return clearButtonMode_ == TextFieldViewMode::always ||
           (clearButtonMode_ == TextFieldViewMode::whileEditing && isEditing());
}

// Each character is decided against a growing copy, so earlier characters of the same input count.
// In sentences mode with text "ok. " and input "go", 'g' follows a sentence end and becomes 'G',
// then 'o' follows 'G' and stays. Only the appended part is returned.
std::string TextField::capitalized(const std::string& typed) const {
    std::string result = text_;
    for (char c : typed) {
        bool upper = autocapitalization_ == TextAutocapitalization::allCharacters ||
                     (autocapitalization_ == TextAutocapitalization::words && isWordStart(result)) ||
                     (autocapitalization_ == TextAutocapitalization::sentences && isSentenceStart(result));
        // The cast to unsigned char keeps toupper defined for bytes above 127.
        result += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    }
    return result.substr(text_.size());
}

void TextField::insertText(const std::string& text) {
    text_ += capitalized(text);
    refresh();
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    // Back over continuation bytes to the start of the last UTF-8 character.
    size_t end = text_.size() - 1;
    // For "é", stored as 0xC3 0xA9, end starts on 0xA9, a continuation byte of the form 10xxxxxx,
    // and steps back to 0xC3, so both bytes are erased.
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80)
        --end;
    text_.erase(end);
    refresh();
}

// Backspace presses are handled here one by one; the other presses go on to Control together, and
// nothing is forwarded when every press was Backspace.
void TextField::pressesBegan(const PressSet& presses, Event* event) {
    PressSet others;
    for (auto& press : presses) {
        if (press.keyCode == backspaceKeyCode)
            deleteBackward();
        else
            others.push_back(press);
    }
    if (!others.empty()) Control::pressesBegan(others, event);
}

void TextField::refresh() {
    bool empty = text_.empty();
    label_->setText(empty ? placeholder_ : text_);
    label_->setTextColor(empty ? Color::systemGray() : Color::black());
    setNeedsLayout();
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    bool clear = isClearButtonShown();
    clearButton_->setHidden(!clear);
    // The label's right edge leaves room for the clear button only while it is shown: at width 200
    // with the button shown, this is 200 - 6 - 28 = 166, so the label is 160 wide.
    double right = b.size.width - horizontalInset - (clear ? clearButtonSize + horizontalInset : 0);
    // The button's frame is set even when hidden, so it is in place when it appears.
    clearButton_->setFrame({b.size.width - horizontalInset - clearButtonSize,
                            (b.size.height - clearButtonSize) / 2, clearButtonSize, clearButtonSize});
    label_->setFrame({horizontalInset, 0, std::max(0.0, right - horizontalInset), b.size.height});
    // Measured with a huge width so the text does not wrap. Empty text counts as 0 so the caret
    // sits at the left edge, not after the placeholder.
    double textWidth = text_.empty() ? 0 : label_->sizeThatFits({1e6, b.size.height}).width;
    caret_->setHidden(!isEditing());
    // The caret's x is capped at the label's width so it never moves into the clear button's area;
    // it spans the middle 60% of the height.
    caret_->setFrame({horizontalInset + std::min(textWidth, label_->bounds().size.width), b.size.height * 0.2,
                      caretWidth, b.size.height * 0.6});
}

} // namespace ui
