#include <gmock/gmock.h>

#include "platform/file.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"

using namespace support;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

std::string log_text(const platform::Path& folder) {
    return platform::from_gbk(to_text(platform::read_file(folder / "PdfSealCore.log").value_or(Bytes())));
}

/// Signs once, and gives what the log gained by it.
std::string logged_while_signing(const platform::Path& folder) {
    const size_t before = log_text(folder).size();
    Signing(contract(), {}).output();
    PDFSigner failing;
    failing.parseDoc(const_cast<char*>("missing.pdf"), 11, nullptr, 0);
    return log_text(folder).substr(before);
}

TEST(LibraryLog, WritesWhatItsLevelAdmitsAndRollsAtItsLimit) {
    const platform::Path folder = home() / "日志";
    std::filesystem::create_directories(folder);
    const std::string path = folder.string();

    // Without a log, nothing is written anywhere.
    EXPECT_NO_THROW(Signing(contract(), {}).output());
    EXPECT_FALSE(platform::file_exists(folder / "PdfSealCore.log"));

    ASSERT_EQ(PDFSigLogger::openLog(path.data(), static_cast<int>(path.size())), 0U);
    EXPECT_EQ(PDFSigLogger::openLog(path.data(), 0), 3U);
    PDFSigLogger::setLogLevel(LOG_LEVEL_ERROR);
    const std::string errors = logged_while_signing(folder);
    // An error of the code table has a tab of its own after the tag's.
    EXPECT_THAT(errors, ContainsRegex("\t[0-9: -]+ Thread id:[0-9]+\t\\[[a-z_]+\\.cpp:[0-9]+\\]\\[ERROR\\]\t\t"));
    EXPECT_THAT(errors, Not(HasSubstr("[INFO]")));
    EXPECT_THAT(errors, Not(HasSubstr("[DEBUG]")));

    PDFSigLogger::setLogLevel(LOG_LEVEL_DEBUG);
    const std::string everything = logged_while_signing(folder);
    EXPECT_THAT(everything, HasSubstr("[INFO]"));
    EXPECT_THAT(everything, ContainsRegex("\\[[a-z_]+\\.cpp:CPdfSealKitImpl::parseDoc\\] \\[DEBUG\\]Enter\r\n"));
    EXPECT_THAT(everything, HasSubstr("[document.cpp:CInputMemStream::parseFileHeader] [DEBUG]Enter\r\n"));
    EXPECT_THAT(everything, ContainsRegex("\\] \\[DEBUG\\]Leave Time elapsed=\\{[0-9]+ ms\\}"));

    // Every line starts the file afresh with the roll line.
    PDFSigLogger::setLogMaxBytes(0);
    Signing(contract(), {}).output();
    EXPECT_THAT(log_text(folder),
                ContainsRegex("^-+Version: [^\r]+\r\n\t-+[^\t]+\tThread id=[0-9]+\tBegin to roll log back "
                              "[0-9]+th times"));

    PDFSigLogger::setLogMaxBytes(1 << 30);
    PDFSigLogger::closeLog();
    EXPECT_THAT(log_text(folder), HasSubstr("[The files has been signed successfully]\t "));
    const size_t closed = log_text(folder).size();
    Signing(contract(), {}).output();
    EXPECT_EQ(log_text(folder).size(), closed);
}

/// One run of a program that logs one signing with the given limit, and what the file holds after it.
std::string run_logging_one_signing(const platform::Path& folder, size_t limit) {
    const std::string path = folder.string();
    PDFSigLogger::setLogMaxBytes(static_cast<int>(limit));
    EXPECT_EQ(PDFSigLogger::openLog(path.data(), static_cast<int>(path.size())), 0U);
    Signing(contract(), {}).output();
    PDFSigLogger::closeLog();
    return log_text(folder);
}

TEST(LibraryLog, StaysWithinItsLimitAcrossRuns) {
    const platform::Path folder = home() / "runs";
    std::filesystem::create_directories(folder);
    constexpr size_t kRoomy = 1 << 20;

    // Below the limit, a run appends after the earlier ones.
    const std::string first = run_logging_one_signing(folder, kRoomy);
    const std::string second = run_logging_one_signing(folder, kRoomy);
    ASSERT_THAT(second, StartsWith(first));
    ASSERT_GT(second.size(), first.size());

    // Runs that brought the file to the limit make the next one start it afresh, and it stays within the limit.
    const auto bytes_in_file = [&] { return platform::read_file(folder / "PdfSealCore.log").value_or(Bytes()).size(); };
    const size_t limit = bytes_in_file();
    const std::string third = run_logging_one_signing(folder, limit);
    EXPECT_THAT(third, ContainsRegex("^-+Version: [^\r]+\r\n\t-+[^\t]+\tThread id=[0-9]+\tBegin to roll log back 1th"));
    EXPECT_LE(bytes_in_file(), limit);

    // The next run appends after the lines of the run that rolled.
    EXPECT_THAT(run_logging_one_signing(folder, limit + limit / 2), StartsWith(third));
}

TEST(LibraryLog, NamesTheStepThatRefused) {
    const platform::Path folder = home() / "refusals";
    std::filesystem::create_directories(folder);
    const std::string path = folder.string();
    const std::string not_gif = write_file(folder / "stamp.gif", to_bytes("GIF00a and more")).string();

    struct Case {
        const char* name;
        std::function<unsigned()> refused;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"an empty rectangle",
         [] {
             return Signing(contract(), {.rect = {140, 60, 40, 120}}).generate();
         },
         {"[INFO]\tsig pos,pos.left=140", "sig pos,pos.right=40", "sig pos,pos.bottom=60", "sig pos,pos.top=120",
          "sig pos,sig page=1", "[ERROR]\tSetting up the wrong sig pos or wrong sig page!"}},
        {"a page beyond the last",
         [] { return Signing(contract(), {.page = 9}).generate(); },
         {"[ERROR]\tsig page error:,m_sigPage=9", "[ERROR]\tsig page error,m_pInputStream->m_Pages.size()=2"}},
        {"a stamp file that is no GIF",
         [&] {
             PDFPrefetch prefetch;
             return prefetch.prefetchImageHasPlugin(not_gif.data(), static_cast<int>(not_gif.size()));
         },
         {"[ERROR]\tNot a valid GIF head,sHead=GIF00a", "[ERROR]\tGif file header size is zero",
          "[ERROR]\tParse has plugin image failed"}},
        {"an empty location",
         [] {
             PDFSigner signer;
             return signer.setSigLocation("", 0);
         },
         {"[ERROR]\tlocation setting is invalid"}},
    };

    ASSERT_EQ(PDFSigLogger::openLog(path.data(), static_cast<int>(path.size())), 0U);
    PDFSigLogger::setLogLevel(LOG_LEVEL_DEBUG);
    for (const Case& each : cases) {
        const size_t before = log_text(folder).size();
        EXPECT_NE(each.refused(), 0U) << each.name;
        const std::string logged = log_text(folder).substr(before);
        for (const std::string& line : each.lines)
            EXPECT_THAT(logged, HasSubstr(line)) << each.name;
    }
    PDFSigLogger::closeLog();
}

}  // namespace
