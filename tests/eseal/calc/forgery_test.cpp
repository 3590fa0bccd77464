// A forger changes a sealed sheet, rebuilds the seal's block over the new cells with the seal's own picture, and signs
// it with a certificate of the sealer's name that he made himself.

#include <gmock/gmock.h>

#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/seals.h"
#include "support/writer.h"

namespace {

using platform::Path;
using testing::HasSubstr;
using testing::StartsWith;

/// What the seal signs of the sample workbook's first sheet, with `name` in place of its first cell.
std::string content_of(const std::string& name) {
    return platform::to_gbk("1:;2:RowBegin:1,Count:1,ColumnBegin:2,Count:2;\t" + name +
                            ":0,宋体,11.00;\t:0,宋体,11.00;\t100:255,宋体,11.00;"
                            "\t=1/0:0,宋体,11.00;;PICINTO:ShapeCount:0\r\n;NOTEINFO:;3:");
}

}  // namespace

TEST(CalcSealForgery, ASealResignedWithASelfMadeCertificateOfTheSameNameFails) {
    auto key = support::with_seal(support::plug_in_key());
    const support::SealLog log;
    support::Writer calc("vemo.seal.GridSealer");
    const Path workbook = calc.sample("账目", "ods", support::source_folder() / "tests/eseal/calc/workbook.fods");
    calc.open(workbook);
    calc.call("AddESeal");
    support::seal_with_pin(calc, log);
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());
    key.pull_out();
    EXPECT_THAT(support::report_on_opening(calc, log, workbook), StartsWith("文档中共有1个签章!全部验证成功!"));

    const Path forged = support::home() / "改过的账目.ods";
    std::filesystem::copy_file(workbook, forged);
    support::edit_saved(forged, "content.xml", "<text:p>Name</text:p>", "<text:p>Nome</text:p>");
    support::replace_saved_signature_text(
        forged, support::resigned_by_forger(support::saved_signature_text(workbook), content_of("Nome")));
    EXPECT_THAT(support::report_on_opening(calc, log, forged, 1), StartsWith("文档中共有1个签章!全部验证失败!"));
    EXPECT_THAT(log.text(), HasSubstr("seal signer: the certificate is not trusted"));
}
