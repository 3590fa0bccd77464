#pragma once

#include <map>
#include <string>
#include <vector>

/// What the page script reports of its page with every call of the seal control. All texts are GBK.
namespace eseal {

struct FormElement {
    /// The kinds of element whose text a form seal can cover; the others are never signed.
    enum class Tag { kInput, kTextArea, kOther };

    Tag tag = Tag::kOther;
    std::string name;
    std::string value;
    /// As the page gives it, in lower case: "text", "email", "password", ...
    std::string type;
};

struct PageForm {
    std::string name;
    std::string id;
    std::vector<FormElement> elements;
};

/// An element's place on the page: its offsets summed up its chain of offset parents, and its size.
struct ElementRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ElementRect&) const = default;
};

/// The style of the control's own element, in page pixels. The control writes it, and the script applies it.
struct ElementStyle {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool absolute = false;

    bool operator==(const ElementStyle&) const = default;
};

struct PageSnapshot {
    /// The document has been parsed, so that its forms and places can be read.
    bool ready = false;
    ElementStyle style;
    std::vector<PageForm> forms;
    /// Of the elements that the control may ask for by name (its anchor, or the one named in the call).
    std::map<std::string, ElementRect> rects;
};

}  // namespace eseal
