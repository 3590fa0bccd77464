// try-out sign, as ./run sign uses it: whatever becomes of the signing, it says so, and OUT holds a signed file or
// nothing.

#include <gmock/gmock.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "common/app_folders.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"
#include "support/sample_pdf.h"

namespace {

using platform::Path;
using testing::HasSubstr;
using testing::Not;

Path try_out() {
    return support::sim_folder() / "try-out";
}

Path kept_folder() {
    return support::home() / "留存";
}

std::vector<std::string> sign_command(const Path& in, const Path& out) {
    return {try_out(), "--keep", kept_folder(), "sign", in, out};
}

/// The reader that a try-out runs, found as ps would find it.
std::optional<pid_t> reader_of(pid_t parent) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const Bytes bytes = platform::read_file(entry.path() / "stat").value_or(Bytes());
        const std::string stat(as_text(bytes));
        const size_t name_end = stat.rfind(") ");
        int parent_of_entry = 0;
        if (stat.starts_with(entry.path().filename().native() + " (InkDesk)") && name_end != std::string::npos &&
            std::sscanf(stat.c_str() + name_end + 2, "%*c %d", &parent_of_entry) == 1 && parent_of_entry == parent)
            return std::stoi(entry.path().filename());
    }
    return std::nullopt;
}

Path sample(const Path& name = "合同.pdf") {
    return support::SamplePdf{{support::SamplePage()}}.save(name);
}

TEST(TryOutSign, SaysWhyOutCannotBeWrittenAndKeepsTheSignedCopy) {
    const support::Finished full = support::run(sign_command(sample(), "/dev/full"));
    EXPECT_EQ(full.status, 1);
    const Path kept = kept_folder() / "合同.pdf";
    EXPECT_THAT(full.errors, HasSubstr("no room on the device for /dev/full; the signed copy is at " + kept.native()));
    EXPECT_THAT(support::run({"pdfsig", kept}).output, HasSubstr("Signature is Valid."));

    const Path nowhere = support::home() / "无此目录" / "x.pdf";
    const support::Finished missing = support::run(sign_command(sample("二.pdf"), nowhere));
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.errors, HasSubstr("cannot write " + nowhere.native() +
                                          ": No such file or directory; the "
                                          "signed copy is at " +
                                          (kept_folder() / "二.pdf").native()));
}

TEST(TryOutSign, PrintsWhatTheReaderSaysAndTheReasonsInItsLog) {
    // A file of 10 MB or more is refused as it opens; no sign field follows.
    const Path big = sample("大.pdf");
    support::write_file(big, concat({support::read_bytes(big), Bytes(10'000'000, ' ')}));
    const support::Finished refused = support::run(sign_command(big, support::home() / "大-signed.pdf"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.errors, HasSubstr("the reader says: 文件太大，只能打开小于10M的文件"));

    // The library reads classic cross-reference tables only.
    const Path streams = support::home() / "流.pdf";
    ASSERT_EQ(support::run({"qpdf", "--object-streams=generate", sample(), streams}).status, 0);
    const support::Finished failed = support::run(sign_command(streams, support::home() / "流-signed.pdf"));
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.errors, HasSubstr("the reader says: 签名失败，详细错误信息请参考日志！"));
    EXPECT_THAT(failed.errors, HasSubstr("rv = 114 (没有找到PDF文档的交叉引用表!)"));
    EXPECT_THAT(failed.errors, HasSubstr("iconv -f GBK -t UTF-8 '" + (get_log_folder("") / "InkDesk.log").native()));
    EXPECT_FALSE(platform::file_exists(support::home() / "流-signed.pdf"));
}

TEST(TryOutSign, SaysAtOnceThatTheReaderEndedBeforeItSigned) {
    const Path out = support::home() / "签好.pdf";
    support::Child signing(sign_command(sample(), out));
    const Path log = get_log_folder("") / "InkDesk.log";
    // The capture dialog has opened.
    ASSERT_TRUE(
        support::wait_until([&] { return support::read_log(log).find("accquire sign script.") != std::string::npos; }));
    const std::optional<pid_t> reader = reader_of(signing.process().pid());
    ASSERT_TRUE(reader);
    kill(*reader, SIGKILL);

    EXPECT_EQ(signing.wait(), 1);
    EXPECT_THAT(signing.errors(),
                HasSubstr("the reader ended (killed by signal 9 (SIGKILL)) before the signed file was "
                          "written; " +
                          out.native() + " was not written"));
    EXPECT_THAT(signing.errors(), Not(HasSubstr("waited in vain")));
    EXPECT_FALSE(platform::file_exists(out));
}

}  // namespace
