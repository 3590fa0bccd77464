#include "platform/file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/library.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"

using namespace platform;
using namespace support;
using testing::ElementsAre;

TEST(AtomicWriter, TheOldFileStandsUntilTheCommit) {
    const Path path = write_file("d/合同.pdf", "old");
    chmod(path.c_str(), 0640);
    {
        AtomicWriter abandoned(path, Access::kUsual);
        abandoned.write("half");
        EXPECT_EQ(to_text(read_bytes(path)), "old");
    }
    EXPECT_THAT(names_in("d"), ElementsAre("合同.pdf"));

    ASSERT_TRUE(replace_file(path, "new"));
    EXPECT_EQ(to_text(read_bytes(path)), "new");
    EXPECT_EQ(mode_of(path), 0640u);

    ASSERT_TRUE(replace_file(path, "secret", Access::kOwnerOnly));
    EXPECT_EQ(mode_of(path), 0600u);
}

TEST(AtomicWriter, ReplacesALinkThatSomeonePlantedAndLeavesItsTargetAlone) {
    const Path mine = write_file("mine/合同.pdf", "mine");
    // A folder that every user may write, as /tmp is, where another user has put a link to a file of the writer's.
    const Path shared = home() / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const Path planted = shared / "o.pdf";
    std::filesystem::create_symlink(mine, planted);
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
    }

    ASSERT_TRUE(platform::copy_file(write_file("signed.pdf", "signed"), planted));
    EXPECT_EQ(to_text(read_bytes(mine)), "mine");
    EXPECT_FALSE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(to_text(read_bytes(planted)), "signed");
    EXPECT_THAT(names_in("shared"), ElementsAre("o.pdf")) << "no draft is left";

    std::filesystem::create_symlink(mine, home() / "link");
    ASSERT_TRUE(replace_file(home() / "link", "new", Access::kOwnerOnly));
    EXPECT_EQ(to_text(read_bytes(mine)), "mine");
    EXPECT_EQ(mode_of(home() / "link"), 0600u);
}

TEST(AtomicWriter, ReportsWhatItCouldNotWrite) {
    for (const Path& path : {Path("/dev/full"), home() / "missing/file", home(), Path()})
        EXPECT_FALSE(replace_file(path, "bytes")) << path;
}

// The kernel copies between files; what it cannot copy from is read by hand, and a source that ends too soon fails.
TEST(AtomicWriter, CopiesASpanOfAnotherFile) {
    std::string source(3 << 20, '\0');
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 7 % 251);
    const Path from = write_file("source", source);
    const Descriptor file(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    const Descriptor status(open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    const Path to = home() / "copy";
    {
        AtomicWriter writer(to, Access::kUsual);
        writer.write("<");
        writer.copy_from(file.get(), 5, static_cast<int64_t>(source.size()) - 10);
        writer.copy_from(status.get(), 0, 5);
        ASSERT_TRUE(writer.commit());
    }
    const std::string copy = to_text(read_bytes(to));
    EXPECT_EQ(copy.substr(0, copy.size() - 5), "<" + source.substr(5, source.size() - 10));
    EXPECT_EQ(copy.substr(copy.size() - 5), "Name:");

    AtomicWriter beyond(home() / "beyond", Access::kUsual);
    beyond.copy_from(file.get(), static_cast<int64_t>(source.size()) - 4, 8);
    EXPECT_FALSE(beyond.commit());
}

TEST(ReadFile, NeitherHangsOnAPipeNorTakesAFolder) {
    ASSERT_EQ(mkfifo((home() / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(read_file(home() / "pipe"), std::nullopt);
    EXPECT_EQ(read_file(home()), std::nullopt);
    EXPECT_THAT(to_text(read_file("/proc/self/status").value()), testing::HasSubstr("VmRSS"));
}

TEST(TempFolder, IsPrivateAndNeverALinkThatSomeonePlanted) {
    const Path folder = temp_folder();
    EXPECT_EQ(mode_of(folder), 0700u);
    std::filesystem::remove(folder);
    std::filesystem::create_directory_symlink(home(), folder);
    EXPECT_EQ(temp_folder(), Path());
}

TEST(FileName, OutsideTextCannotLeaveItsFolder) {
    EXPECT_TRUE(is_one_path_component("合同 1..pdf"));
    for (const std::string_view bad : {"", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_FALSE(is_one_path_component(bad)) << bad;
}

TEST(Library, ComesFromTheProgramFolderOnly) {
    EXPECT_EQ(program_folder(), std::filesystem::canonical(built_program_folder()));
    EXPECT_TRUE(Library::named("MessagePort"));

    const Library on_the_search_path = Library::at("libz.so.1");
    EXPECT_FALSE(on_the_search_path);
    EXPECT_THAT(on_the_search_path.error(), testing::HasSubstr("libz.so.1"));
    EXPECT_EQ(on_the_search_path.function<void()>("inflate"), nullptr);
}
