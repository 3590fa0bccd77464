// A forger changes a sealed document, rebuilds the seal's block over the new text with the seal's own picture, and
// signs it with a certificate of the sealer's name that he made himself.

#include <gmock/gmock.h>

#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/seals.h"
#include "support/writer.h"

namespace {

using platform::Path;
using support::SealLog;
using support::Writer;
using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

/// What the seal signs of a document of two paragraphs, "合同" and `second`, of four characters.
std::string content_of(const std::string& second) {
    return platform::to_gbk("1:;2:合同\r" + second + "\r") + ":ff000000,6;" + ";COMMENTSINFO:" + "\r\n<<TextBox>>" +
           ";NOTEINFO:" + ";3:";
}

}  // namespace

TEST(WriterSealForgery, ASealResignedWithASelfMadeCertificateOfTheSameNameFails) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path flat = support::short_contract();
    const Path document = support::sealed_text_sample(writer, log, "短合同", flat);
    key.pull_out();
    EXPECT_THAT(support::report_on_opening(writer, log, document), StartsWith("文档中共有1个签章!全部验证成功!"));

    const Path forged = support::home() / "改过的合同.odt";
    std::filesystem::copy_file(document, forged);
    support::edit_saved(forged, "content.xml", "甲方付款", "乙方付款");
    support::replace_saved_signature_text(
        forged, support::resigned_by_forger(support::saved_signature_text(document), content_of("乙方付款")));
    EXPECT_THAT(support::report_on_opening(writer, log, forged, 1), StartsWith("文档中共有1个签章!全部验证失败!"));
    // The content read is the forged text, followed by how it is drawn.
    const std::string forged_content = content_of("乙方付款");
    const std::string forged_text = forged_content.substr(0, forged_content.find(";NOTEINFO:"));
    EXPECT_THAT(log.text(), AllOf(HasSubstr("验证过程的原文：" + platform::from_gbk(forged_text) + "\x01SHOWN:"),
                                  HasSubstr("seal signer: the certificate is not trusted")));
}
