#include <gmock/gmock.h>

#include "eseal/form_content.h"
#include "platform/text.h"

using namespace eseal;

namespace {

using Tag = FormElement::Tag;

PageSnapshot page_with(std::vector<FormElement> elements, std::string name = "f") {
    PageSnapshot page;
    page.ready = true;
    page.forms.push_back({std::move(name), "", std::move(elements)});
    return page;
}

/// Text a=1, password p, text area t=2: the form of the examples.
PageSnapshot sample_form() {
    return page_with({{Tag::kInput, "a", "1", "text"},
                      {Tag::kInput, "p", "secret", "password"},
                      {Tag::kTextArea, "t", "2", "textarea"}});
}

}  // namespace

TEST(FormContent, CoversTheListedTextFieldsInTheFormsOrder) {
    const PageSnapshot page = sample_form();
    struct Case {
        const char* list;
        const char* content;
    } const cases[] = {
        {"", "a;1;text[``]t;2;textarea[``]"},
        {" t ", "t;2;textarea[``]"},
        {"t,a", "a;1;text[``]t;2;textarea[``]"},
        // Listed but never signed: a password, or a name given twice.
        {"p", ""},
        {"a,a", ""},
        // A missing name, or one that only ends another's, spoils the whole list.
        {"a,x", ""},
        {"b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildFormContent(page, "f", c.list), c.content) << "list '" << c.list << "'";
    EXPECT_EQ(BuildFormContent(page_with({{Tag::kInput, "ab", "1", "text"}}), "f", "b"), "");
}

TEST(FormContent, TextLikeInputsSignAsTextAndTextAreaLinesEndInCrLf) {
    const PageSnapshot page = page_with({{Tag::kInput, "m", "x@y.cn", "email"},
                                         {Tag::kInput, "n", "12", "number"},
                                         {Tag::kInput, "d", "2024-05-06", "date"},
                                         {Tag::kInput, "h", "hidden value", "hidden"},
                                         {Tag::kInput, "c", "on", "checkbox"},
                                         {Tag::kOther, "s", "1", "select-one"},
                                         {Tag::kTextArea, "t", "one\ntwo\r\nthree\rfour", "textarea"}});
    EXPECT_EQ(BuildFormContent(page, "f", ""),
              "m;x@y.cn;text[``]n;12;text[``]d;2024-05-06;text[``]t;one\r\ntwo\r\nthree\r\nfour;textarea[``]");
}

TEST(FormContent, NeedsExactlyOneFormOfThatNameOrId) {
    PageSnapshot page = sample_form();
    page.forms.push_back({"", "g", {{Tag::kInput, "a", "9", "text"}}});
    EXPECT_EQ(BuildFormContent(page, "g", ""), "a;9;text[``]");
    EXPECT_EQ(BuildFormContent(page, "nothing", ""), "");
    page.forms.push_back({"f", "", {}});
    EXPECT_EQ(BuildFormContent(page, "f", ""), "") << "two forms answer to f";
    EXPECT_FALSE(FormHasFields(page, "f", ""));
}

TEST(FormContent, TheFormCheckWantsEveryListedName) {
    const PageSnapshot page = sample_form();
    EXPECT_TRUE(FormHasFields(page, "f", ""));
    EXPECT_TRUE(FormHasFields(page, "f", "a,t"));
    EXPECT_TRUE(FormHasFields(page, "f", "p"));
    EXPECT_FALSE(FormHasFields(page, "f", "a,x"));
    EXPECT_FALSE(FormHasFields(page, "g", "a"));
}

TEST(FormContent, DisplayTextsReadBackAsTheyWereWritten) {
    const FormSealText with_list{"f", " t ", "", 10, 20};
    EXPECT_EQ(with_list.joined(), "1:f: t ;2:;3:10,20;4:");
    EXPECT_EQ((FormSealText{"f", "", "a;1;text[``]", 10, 20}.joined()), "1:f;2:a;1;text[``];3:10,20;4:");

    const StoredForm stored = ParseDisplayText(with_list.joined());
    EXPECT_EQ(stored.form_name, "f");
    EXPECT_EQ(stored.field_list, " t ");
    EXPECT_EQ(stored.form_text, "");
    EXPECT_EQ(stored.position, std::pair(10, 20));

    EXPECT_EQ(ParseDisplayText("").form_name, "");
    EXPECT_EQ(ParseDisplayText("1:g;2:x;3:-5,7;4:").position, std::pair(-5, 7));
    EXPECT_EQ(ParseDisplayText("1:g;2:x;3:7;4:").position, std::nullopt);
    EXPECT_EQ(ParseDisplayText("1:g;2:x;3:7;4:").form_text, "x");
    const std::string chinese = platform::to_gbk("1:表单;2:;3:1,2;4:");
    EXPECT_EQ(ParseDisplayText(chinese).form_name, platform::to_gbk("表单"));
}
