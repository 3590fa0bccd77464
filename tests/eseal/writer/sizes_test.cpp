// Whether a seal covers the sizes of characters, in the real word processor.

#include <gmock/gmock.h>

#include "platform/key_tree.h"
#include "support/home.h"
#include "support/seals.h"
#include "support/writer.h"

using platform::Path;
using support::kReport;
using support::SealLog;
using support::Writer;
using testing::StartsWith;

// Sizes are listed with the text's runs only when the options say so at sealing, and verifying goes by what the seal
// stored: the option is the other way round by then. Either way the seal covers how the text is drawn, its size
// included.
TEST(WriterSealSizes, ASizeEditedInTheSavedXmlBreaksTheSealWhetherOrNotSizesWereListed) {
    const SealLog log;
    Writer writer;
    const struct {
        uint32_t sizes;
        const char* verdict;
    } cases[] = {{0, "全部验证失败!"}, {1, "全部验证失败!"}};
    size_t sealings = 0;
    size_t reports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes);
        ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignFontSize", c.sizes}}));
        auto key = support::with_seal(support::plug_in_key());
        const Path document = writer.sample(c.sizes ? "字号 签" : "字号", "odt");
        writer.open(document);
        support::seal_and_close(
            writer, log, document, [&] { writer.call("AddESeal"); }, sealings++);
        ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignFontSize", 1 - c.sizes}}));

        writer.open(document);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith("文档中共有1个签章!全部验证成功!"));
        writer.dismiss_report();
        ASSERT_TRUE(writer.quit());

        // The red amount, in Chinese characters, made larger.
        support::edit_saved(document, "content.xml", "fo:color=\"#c00000\"",
                            "fo:color=\"#c00000\" style:font-size-asian=\"16pt\"");
        writer.open(document);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith(std::string("文档中共有1个签章!") + c.verdict));
        writer.dismiss_report();
        ASSERT_TRUE(writer.quit());
    }
}
