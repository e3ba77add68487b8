// The output file in process: a name that another run takes between the
// file's creation and its commit is not replaced; the temporary file,
// unnamed or named, and that nothing of it is left; the mode of a replaced
// file; links followed to the file they name.
#include "cli/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/bsqlist-output-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir);
    }

    // The names in the folder `sub` of the test's folder.
    std::set<std::string> names(const std::string& sub = "") const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir + "/" + sub)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }

    static void put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string got(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static unsigned mode_of(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777U;
    }

    // Creates the file for `path` and writes `text` into it; the commit is
    // the caller's.
    static bool create_and_write(bsq::OutputFile& out, const std::string& path, bool unnamed,
                                 const std::string& text) {
        out.allow_unnamed = unnamed;
        if (!bsq::output_file_create(out, path)) {
            return false;
        }
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        const std::span<const std::uint8_t> parts[] = {bytes};
        return bsq::output_file_write(out, parts);
    }

    std::string dir;
};

// Where the file system allows it, the file is unnamed; else it is named.
constexpr bool unnamed_and_named[] = {true, false};

TEST_F(OutputFileTest, ANameTakenBetweenTheCreationAndTheCommitIsNotReplaced) {
    for (const bool unnamed : unnamed_and_named) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        const std::string path = dir + "/x.mid";
        bsq::OutputFile out;
        ASSERT_TRUE(create_and_write(out, path, unnamed, "mine"));
        EXPECT_EQ(out.unnamed, unnamed);
        // Another run writes the file now, after any check this one made.
        put(path, "theirs");
        EXPECT_FALSE(bsq::output_file_commit(out, false));
        EXPECT_EQ(out.error, EEXIST);
        EXPECT_EQ(got(path), "theirs");
        EXPECT_EQ(names(), (std::set<std::string>{"x.mid"}));

        // Told to replace, it replaces in one step, and leaves nothing else.
        bsq::OutputFile replacing;
        ASSERT_TRUE(create_and_write(replacing, path, unnamed, "mine"));
        put(path, "theirs again");
        EXPECT_TRUE(bsq::output_file_commit(replacing, true));
        EXPECT_EQ(got(path), "mine");
        EXPECT_EQ(names(), (std::set<std::string>{"x.mid"}));
        fs::remove(path);
    }
}

TEST_F(OutputFileTest, TheFileIsUnnamedOrUnderItsTargetsNameUntilItIsComplete) {
    const std::string path = dir + "/song-3.mid";
    bsq::OutputFile unnamed;
    ASSERT_TRUE(create_and_write(unnamed, path, true, "bytes"));
    EXPECT_EQ(names(), std::set<std::string>{}); // nothing that kill -9 could leave
    ASSERT_TRUE(bsq::output_file_commit(unnamed, false));
    EXPECT_EQ(got(path), "bytes");

    bsq::OutputFile named;
    ASSERT_TRUE(create_and_write(named, path, false, "other bytes"));
    const std::set<std::string> meanwhile = names();
    ASSERT_EQ(meanwhile.size(), 2U);
    const std::string temporary =
        *meanwhile.begin() == "song-3.mid" ? *meanwhile.rbegin() : *meanwhile.begin();
    // The target's name, what it is, and six letters or digits.
    EXPECT_EQ(temporary.rfind("song-3.mid.partial-", 0), 0U) << temporary;
    EXPECT_EQ(temporary.size(), std::string("song-3.mid.partial-").size() + 6) << temporary;
    EXPECT_EQ(temporary.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789",
                                          19),
              std::string::npos)
        << temporary;
    ASSERT_TRUE(bsq::output_file_commit(named, true));
    EXPECT_EQ(got(path), "other bytes");
    EXPECT_EQ(names(), (std::set<std::string>{"song-3.mid"}));

    // Discarded, neither leaves anything, and the file there stays.
    for (const bool is_unnamed : unnamed_and_named) {
        bsq::OutputFile discarded;
        ASSERT_TRUE(create_and_write(discarded, path, is_unnamed, "dropped"));
        bsq::output_file_discard(discarded);
        EXPECT_EQ(names(), (std::set<std::string>{"song-3.mid"}));
        EXPECT_EQ(got(path), "other bytes");
    }
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsModeAndANewOneHasTheMasksMode) {
    const mode_t mask = umask(027);
    for (const bool unnamed : unnamed_and_named) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        const std::string path = dir + "/kept.json";
        bsq::OutputFile fresh;
        ASSERT_TRUE(create_and_write(fresh, path, unnamed, "1"));
        ASSERT_TRUE(bsq::output_file_commit(fresh, false));
        EXPECT_EQ(mode_of(path), 0640U);
        for (const mode_t mode : {0600U, 0604U, 0755U}) {
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            bsq::OutputFile replacing;
            ASSERT_TRUE(create_and_write(replacing, path, unnamed, "2"));
            ASSERT_TRUE(bsq::output_file_commit(replacing, true));
            EXPECT_EQ(mode_of(path), mode);
            EXPECT_EQ(got(path), "2");
        }
        fs::remove(path);
    }
    umask(mask);
}

TEST_F(OutputFileTest, ALinkIsWrittenThroughAndStays) {
    fs::create_directory(dir + "/links");
    fs::create_directory(dir + "/files");
    // Relative links are read from their own folder; a link may name a link.
    fs::create_symlink("../files/x.json", dir + "/links/one");
    fs::create_symlink("one", dir + "/links/two");
    fs::create_symlink("loop", dir + "/links/loop");
    for (const bool unnamed : unnamed_and_named) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // Nothing named yet: not written through unless files are replaced,
        // and then the file the links name is made.
        bsq::OutputFile kept;
        EXPECT_FALSE(create_and_write(kept, dir + "/links/two", unnamed, "first"));
        EXPECT_EQ(kept.error, bsq::dangling_link);
        EXPECT_EQ(names("files"), std::set<std::string>{});
        bsq::OutputFile out;
        out.through_dangling = true;
        ASSERT_TRUE(create_and_write(out, dir + "/links/two", unnamed, "first"));
        ASSERT_TRUE(bsq::output_file_commit(out, true));
        EXPECT_EQ(got(dir + "/files/x.json"), "first");
        EXPECT_EQ(names("files"), (std::set<std::string>{"x.json"}));
        // Then replaced through the links.
        bsq::OutputFile again;
        ASSERT_TRUE(create_and_write(again, dir + "/links/two", unnamed, "second"));
        ASSERT_TRUE(bsq::output_file_commit(again, true));
        EXPECT_EQ(got(dir + "/files/x.json"), "second");
        EXPECT_EQ(fs::read_symlink(dir + "/links/one"), "../files/x.json");
        EXPECT_EQ(fs::read_symlink(dir + "/links/two"), "one");
        EXPECT_EQ(names("links"), (std::set<std::string>{"loop", "one", "two"}));
        EXPECT_EQ(names("files"), (std::set<std::string>{"x.json"}));
        fs::remove(dir + "/files/x.json");
    }
    bsq::OutputFile looped;
    EXPECT_FALSE(bsq::output_file_create(looped, dir + "/links/loop"));
    EXPECT_EQ(looped.error, ELOOP);
}

TEST_F(OutputFileTest, ALeftTemporaryFileIsRemovedAndALiveOneIsNot) {
    for (const bool unnamed : unnamed_and_named) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // A live output file of x.mid, under its temporary name (a file
        // there to replace, so that the unnamed one takes one too, at its
        // commit: here it is taken by hand, as the commit takes it).
        const std::string path = dir + "/x.mid";
        put(path, "old");
        bsq::OutputFile live;
        ASSERT_TRUE(create_and_write(live, path, false, "live"));
        ASSERT_FALSE(live.temporary.empty());
        // What a killed run left, of x.mid and of y.mid.
        put(dir + "/x.mid.partial-Killed", "left");
        put(dir + "/y.mid.partial-Killed", "left");
        bsq::LeftTemporaries left;
        bsq::OutputFile second;
        second.left = &left;
        ASSERT_TRUE(create_and_write(second, path, unnamed, "second"));
        EXPECT_EQ(names(), (std::set<std::string>{"x.mid", live.temporary, "y.mid.partial-Killed",
                                                  second.unnamed ? "x.mid" : second.temporary}));
        // Another name in the same folder, with the same record of it.
        bsq::OutputFile third;
        third.left = &left;
        ASSERT_TRUE(create_and_write(third, dir + "/y.mid", unnamed, "third"));
        EXPECT_EQ(names().count("y.mid.partial-Killed"), 0U);
        EXPECT_TRUE(bsq::output_file_commit(live, true));
        EXPECT_EQ(got(path), "live");
        EXPECT_TRUE(bsq::output_file_commit(second, true));
        EXPECT_TRUE(bsq::output_file_commit(third, false));
        EXPECT_EQ(got(path), "second");
        EXPECT_EQ(names(), (std::set<std::string>{"x.mid", "y.mid"}));
        fs::remove(path);
        fs::remove(dir + "/y.mid");
    }
}

TEST_F(OutputFileTest, ANameAsLongAsAFolderTakesHasATemporaryNameThatFits) {
    const std::string path = dir + "/" + std::string(250, 'n') + ".mid";
    bsq::OutputFile out;
    ASSERT_TRUE(create_and_write(out, path, false, "long"));
    ASSERT_TRUE(bsq::output_file_commit(out, false));
    EXPECT_EQ(got(path), "long");
    EXPECT_EQ(names().size(), 1U);
}

TEST_F(OutputFileTest, WhatStandsInTheWayOfAFileAndWhatNamesTheInput) {
    put(dir + "/file", "x");
    fs::create_directory(dir + "/folder");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    fs::create_symlink("file", dir + "/to-file");
    fs::create_symlink("fifo", dir + "/to-fifo");
    fs::create_symlink("folder", dir + "/to-folder");
    fs::create_symlink("nothing", dir + "/to-nothing");
    fs::create_symlink("to-nothing", dir + "/to-to-nothing");
    fs::create_symlink("loop", dir + "/loop");
    fs::create_hard_link(dir + "/file", dir + "/hard");
    const struct {
        const char* name;
        int in_the_way;
        bool is_input; // of the input "file"
    } cases[] = {
        {"nothing", 0, false},
        {"file", EEXIST, true},
        {"folder", EISDIR, false},
        {"folder/", EISDIR, false},
        {"fifo", 0, false},
        {"to-file", EEXIST, true},
        {"to-fifo", 0, false},
        {"to-folder", EISDIR, false},
        {"to-nothing", bsq::dangling_link, false},
        {"to-to-nothing", bsq::dangling_link, false},
        {"loop", ELOOP, false},
        {"hard", EEXIST, true},
        {"no-folder/x", ENOENT, false},
        {"file/x", ENOTDIR, false},
    };
    std::FILE* input = std::fopen((dir + "/file").c_str(), "rb");
    ASSERT_NE(input, nullptr);
    const bsq::FileId id = bsq::file_id(input);
    (void)std::fclose(input);
    for (const auto& c : cases) {
        EXPECT_EQ(bsq::output_file_in_the_way(dir + "/" + c.name), c.in_the_way) << c.name;
        EXPECT_EQ(bsq::output_file_is(dir + "/" + c.name, id), c.is_input) << c.name;
    }
    EXPECT_EQ(bsq::output_file_in_the_way("/dev/null"), 0);
    EXPECT_EQ(bsq::output_file_in_the_way("."), EISDIR);
    EXPECT_FALSE(bsq::output_file_is(dir + "/file", bsq::FileId{}));
    EXPECT_STREQ(bsq::output_error_text(bsq::dangling_link), "not writing through dangling link");
}

} // namespace
