/*
 * Checks how files are written and read, and which folders and libraries may be relied on, against
 * a real file system under the test's home. Writers go through a draft that takes the target's
 * name at the commit, so the tests look at the target before and after it and at what is left in
 * the folder. The folder tests build places that another user owns or may write, which takes root,
 * and ask whether the user's temporary files may go there. The last tests hold names from outside
 * to one path component and libraries to the program's folder.
 */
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
    // A mode that a newly made file would hardly get by default, so that finding it again below
    // proves it was carried over.
    chmod(path.c_str(), 0640);
    {
        AtomicWriter abandoned(path, Access::kUsual);
        abandoned.write("half");
        // What was written goes to a draft, so readers of the path still see the old bytes.
        EXPECT_EQ(to_text(read_bytes(path)), "old");
    }
    // Leaving the scope without a commit has to remove the draft as well.
    EXPECT_THAT(names_in("d"), ElementsAre("合同.pdf"));

    ASSERT_TRUE(replace_file(path, "new"));
    EXPECT_EQ(to_text(read_bytes(path)), "new");
    // With the usual access the new file takes over the mode of the one it replaces.
    EXPECT_EQ(mode_of(path), 0640u);

    ASSERT_TRUE(replace_file(path, "secret", Access::kOwnerOnly));
    // Owner-only access overrides the old mode: 0640 becomes 0600.
    EXPECT_EQ(mode_of(path), 0600u);
}

TEST(AtomicWriter, ReplacesALinkThatSomeonePlantedAndLeavesItsTargetAlone) {
    const Path mine = write_file("mine/合同.pdf", "mine");
    // A folder that every user may write, as /tmp is, where another user has put a link to a file of the writer's.
    const Path shared = home() / "shared";
    std::filesystem::create_directory(shared);
    // The mode is set by chmod because the umask would cut it down at creation.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const Path planted = shared / "o.pdf";
    std::filesystem::create_symlink(mine, planted);
    if (geteuid() == 0) {
        // lchown changes the link itself, where chown would follow it to the target. Only root can
        // give it away; for other users the link stays their own.
        ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
    }

    ASSERT_TRUE(platform::copy_file(write_file("signed.pdf", "signed"), planted));
    EXPECT_EQ(to_text(read_bytes(mine)), "mine");
    EXPECT_FALSE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(to_text(read_bytes(planted)), "signed");
    EXPECT_THAT(names_in("shared"), ElementsAre("o.pdf")) << "no draft is left";

    std::filesystem::create_symlink(mine, home() / "link");
    // The user's own link is treated the same way: the name gets a new file and the link's target
    // keeps its bytes.
    ASSERT_TRUE(replace_file(home() / "link", "new", Access::kOwnerOnly));
    EXPECT_EQ(to_text(read_bytes(mine)), "mine");
    EXPECT_EQ(mode_of(home() / "link"), 0600u);
}

TEST(AtomicWriter, ReportsWhatItCouldNotWrite) {
    // In turn: a device, a file in a folder that does not exist, a folder, and an empty path. The
    // failure comes back as a result.
    for (const Path& path : {Path("/dev/full"), home() / "missing/file", home(), Path()})
        EXPECT_FALSE(replace_file(path, "bytes")) << path;
}

// The kernel copies between files; what it cannot copy from is read by hand, and a source that ends too soon fails.
TEST(AtomicWriter, CopiesASpanOfAnotherFile) {
    std::string source(3 << 20, '\0');
    // The pattern repeats every 251 bytes, a prime, so a block copied from an offset that is wrong
    // by a power of two cannot match.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 7 % 251);
    const Path from = write_file("source", source);
    const Descriptor file(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    const Descriptor status(open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    const Path to = home() / "copy";
    {
        AtomicWriter writer(to, Access::kUsual);
        writer.write("<");
        // The copy starts at offset 5 and leaves out the last 5 bytes too, while the "<" before it
        // makes the position in the target differ from that in the source.
        writer.copy_from(file.get(), 5, static_cast<int64_t>(source.size()) - 10);
        // A file in /proc gives its size as 0 although it has content, so the copy must go by what
        // it can read. This one begins with "Name:", the five bytes expected at the end.
        writer.copy_from(status.get(), 0, 5);
        ASSERT_TRUE(writer.commit());
    }
    const std::string copy = to_text(read_bytes(to));
    EXPECT_EQ(copy.substr(0, copy.size() - 5), "<" + source.substr(5, source.size() - 10));
    EXPECT_EQ(copy.substr(copy.size() - 5), "Name:");

    AtomicWriter beyond(home() / "beyond", Access::kUsual);
    // Eight bytes are asked for where only four are left. The shortfall must survive until the
    // commit, which then refuses.
    beyond.copy_from(file.get(), static_cast<int64_t>(source.size()) - 4, 8);
    EXPECT_FALSE(beyond.commit());
}

TEST(ReadFile, NeitherHangsOnAPipeNorTakesAFolder) {
    // Nobody writes to this pipe, so an ordinary blocking open for reading would wait for ever.
    ASSERT_EQ(mkfifo((home() / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(read_file(home() / "pipe"), std::nullopt);
    EXPECT_EQ(read_file(home()), std::nullopt);
    // The size of 0 that /proc reports must not be taken for an empty file.
    EXPECT_THAT(to_text(read_file("/proc/self/status").value()), testing::HasSubstr("VmRSS"));
}

TEST(TempFolder, IsPrivateAndNeverALinkThatSomeonePlanted) {
    const Path folder = temp_folder();
    EXPECT_EQ(mode_of(folder), 0700u);
    std::filesystem::remove(folder);
    // The link takes the very name of the folder just removed. Although it leads to the user's own
    // home, the answer is an empty path, which also shows that the folder is checked again on each
    // call.
    std::filesystem::create_directory_symlink(home(), folder);
    EXPECT_EQ(temp_folder(), Path());
}

/// A folder of the home with the mode and owner given, made as it stands.
Path folder_of(const std::string& name, mode_t mode, uid_t owner = geteuid(), gid_t group = getegid()) {
    const Path path = home() / name;
    std::filesystem::create_directories(path);
    EXPECT_EQ(chown(path.c_str(), owner, group), 0);
    // Last, because chmod is not subject to the umask that trimmed the mode when the folder was
    // made.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

TEST(UsersOwnFolder, IsOneThatOnlyTheUserOrTheSystemMayChangeByEveryPathToIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give folders to another user";
    constexpr uid_t kOther = 65534;
    const Path sticky = folder_of("sticky", 01777);
    const Path open = folder_of("open", 0777);
    const Path others = folder_of("others", 0755, kOther, kOther);
    // The parents above come first: made in passing here, they would get default modes. In a
    // sticky folder others cannot rename or remove this one; in the open folder, or in one that
    // another user owns, they can put their own in its place.
    folder_of("sticky/mine", 0700);
    folder_of("sticky/theirs", 0777, kOther, kOther);
    folder_of("open/mine", 0700);
    folder_of("others/mine", 0700);
    // Both links lead to the same good folder. This one is refused because its owner could point
    // it elsewhere.
    std::filesystem::create_directory_symlink(home() / "sticky/mine", sticky / "their link");
    EXPECT_EQ(lchown((sticky / "their link").c_str(), kOther, kOther), 0);
    std::filesystem::create_directory_symlink(home() / "sticky/mine", home() / "my link");
    // Folders that do not exist yet are judged by what is already there above them: fine below the
    // home, refused below the other user's folder. A group that may write is accepted only if the
    // caller allows added names and the sticky bit protects the existing ones; a folder open to
    // everyone is refused even then.
    const struct {
        Path folder;
        OthersMay others;
        bool own;
    } cases[] = {
        {home(), OthersMay::kNothing, true},
        {sticky / "mine", OthersMay::kNothing, true},
        {home() / "my link", OthersMay::kNothing, true},
        {home() / "not yet/below", OthersMay::kNothing, true},
        {sticky, OthersMay::kNothing, false},
        {sticky / "theirs", OthersMay::kNothing, false},
        {sticky / "their link", OthersMay::kNothing, false},
        {open, OthersMay::kNothing, false},
        {open / "mine", OthersMay::kNothing, false},
        {others, OthersMay::kNothing, false},
        {others / "mine", OthersMay::kNothing, false},
        {others / "not yet", OthersMay::kNothing, false},
        {folder_of("their group's", 0770, geteuid(), kOther), OthersMay::kNothing, false},
        {folder_of("drop box", 01770, geteuid(), kOther), OthersMay::kAddTheirOwnNames, true},
        {folder_of("drop box without the bit", 0770, geteuid(), kOther), OthersMay::kAddTheirOwnNames, false},
        {folder_of("drop box for all", 01777), OthersMay::kAddTheirOwnNames, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_users_own_folder(c.folder, c.others), c.own) << c.folder;
}

TEST(TempFolder, OneThatAnotherUserMadeFirstIsNeverUsedAndAllProcessesShareTheFreshOne) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make folders of another user";
    constexpr uid_t kOther = 65534;
    const Path shared = folder_of("shared tmp", 01777);
    // The names that anyone could guess, made first by another user and open to all.
    const Path guessed = folder_of("shared tmp/vemo-" + std::to_string(geteuid()), 0777, kOther, kOther);
    const Path their_runtime = folder_of("their runtime", 0700, kOther, kOther);
    // Copied into a string, since the pointer from getenv may not outlive the changes to the
    // environment below.
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", shared.c_str(), 1);
    // First without a runtime folder, then with one of another user. Root could write to that one,
    // so it has to be turned down for its owner and not for a failed write.
    for (const char* given : {static_cast<const char*>(nullptr), their_runtime.c_str()}) {
        if (given)
            setenv("XDG_RUNTIME_DIR", given, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        const Path folder = temp_folder();
        ASSERT_FALSE(folder.empty()) << (given ? given : "no runtime folder");
        EXPECT_EQ(folder.parent_path(), shared);
        // The guessable name is taken, so a fresh one is made beside it in the same shared folder.
        EXPECT_NE(folder, guessed);
        EXPECT_EQ(mode_of(folder), 0700u);
        EXPECT_EQ(runtime_folder(), folder / "run");
        // Every process of the user finds the same folder through the user's state folder.
        const std::string text = run({"/bin/cat", (home() / ".local/state/vemo/temp-folder").native()}).output;
        EXPECT_EQ(text, folder.native());
        ASSERT_TRUE(create_unique_file(folder, "MHQInterface", ".pdf", "%PDF-1.4").has_value());
    }
    EXPECT_TRUE(names_in(guessed).empty());
    EXPECT_TRUE(names_in(their_runtime).empty());
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // TMPDIR still names the shared folder, so a good runtime folder takes precedence, and the
    // fallback used before does not stick.
    EXPECT_EQ(temp_folder(), Path(runtime) / "vemo/tmp");
}

TEST(FileName, OutsideTextCannotLeaveItsFolder) {
    EXPECT_TRUE(is_one_path_component("合同 1..pdf"));
    // Dots inside a name are fine, but "." and ".." are not. The backslash is refused as well,
    // although Linux allows it in a name.
    for (const std::string_view bad : {"", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_FALSE(is_one_path_component(bad)) << bad;
}

TEST(Library, ComesFromTheProgramFolderOnly) {
    EXPECT_EQ(program_folder(), std::filesystem::canonical(built_program_folder()));
    EXPECT_TRUE(Library::named("MessagePort"));

    // A bare name would send the system's loader along its search path, where this library is
    // commonly found. The refusal leaves an object that is false, names the library in its error
    // and gives null for its functions.
    const Library on_the_search_path = Library::at("libz.so.1");
    EXPECT_FALSE(on_the_search_path);
    EXPECT_THAT(on_the_search_path.error(), testing::HasSubstr("libz.so.1"));
    EXPECT_EQ(on_the_search_path.function<void()>("inflate"), nullptr);
}
