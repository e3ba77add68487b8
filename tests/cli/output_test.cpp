// End-to-end tests of the converters' output files: what -o and the targets
// of bsq2mid name is written in place, written through, refused or replaced
// as the rules say; a run that another run races, or that a signal ends at
// any moment, leaves no temporary file and no partial one.
#include "cli_support.h"
#include "demo_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::Outcome;
using test::shell_quoted;

class Output : public Cli {
  protected:
    void SetUp() override {
        Cli::SetUp();
        write("demo.bsq", bsqb::build(bsqb::demo_image()));
    }
};

TEST_F(Output, AFifoIsWrittenInPlaceForItsReader) {
    // The reader gets what standard output gets, and the FIFO stays; no
    // -f is wanted, since nothing is replaced.
    expect_cases({
        {"mkfifo p && { timeout 10 cat p >got & } && timeout 10 \"$J\" -o p demo.bsq && wait && "
         "\"$J\" demo.bsq >want && cmp got want && test -p p && ls -A",
         ".err\n.out\ndemo.bsq\ngot\np\nwant\n", "", 0},
        {"mkfifo q && { timeout 10 cat q >got.mid & } && timeout 10 \"$M\" -b 0 -o q demo.bsq && "
         "wait && \"$M\" -b 0 -o - demo.bsq >want.mid && cmp got.mid want.mid && test -p q && "
         "echo ok",
         "ok\n", "", 0},
        // A FIFO among bsq2mid's targets is no target that exists.
        {"mkdir f && mkfifo f/demo-1.mid && { timeout 10 cat f/demo-1.mid >got1 & } && "
         "timeout 10 \"$M\" -d f demo.bsq && wait && \"$M\" -b 1 -o - demo.bsq >want1 && "
         "cmp got1 want1 && test -p f/demo-1.mid && ls f",
         "demo-0.mid\ndemo-1.mid\ndemo-5.mid\n", "", 0},
    });
}

// A line run with a /dev of its own (a private mount namespace, as root),
// which holds null, full, fd and stdout, so that a fault cannot replace the
// machine's; run as it is by a user who cannot write /dev. Empty when
// neither is possible.
std::string with_own_dev(const std::string& line) {
    if (geteuid() != 0) {
        return line;
    }
    if (std::system("unshare -m true 2>/dev/null") != 0) {
        return "";
    }
    return "P=\"$P\" J=\"$J\" M=\"$M\" unshare -m sh -c " +
           shell_quoted("mount -t tmpfs tmpfs /dev && mknod -m 666 /dev/null c 1 3 && "
                        "mknod -m 666 /dev/full c 1 7 && ln -s /proc/self/fd /dev/fd && "
                        "ln -s /proc/self/fd/1 /dev/stdout && " +
                        line);
}

TEST_F(Output, DevicesAreWrittenInPlaceAndStdoutIsTheRunsOwn) {
    const std::string line =
        with_own_dev("\"$J\" -o /dev/null demo.bsq && \"$M\" -b 0 -o /dev/null demo.bsq && "
                     "\"$M\" -f -b 0 -o /dev/null demo.bsq && stat -c %F /dev/null && "
                     "! \"$J\" -o /dev/full demo.bsq && ! \"$M\" -b 0 -o /dev/full demo.bsq");
    if (line.empty()) {
        GTEST_SKIP() << "no private mount namespace to make a /dev in (unshare -m), as root";
    }
    const Outcome r = run(line);
    EXPECT_EQ(r.out, "character special file\n");
    EXPECT_EQ(r.err, "/dev/full: No space left on device\n/dev/full: No space left on device\n");
    EXPECT_EQ(r.status, 0);
    // Standard output named: written through the run's own descriptor, at
    // its place in a file, so that what follows comes after it.
    const Outcome stdout_named = run(with_own_dev(
        "{ \"$J\" -o /dev/stdout demo.bsq; \"$M\" -b 5 -o /dev/fd/1 demo.bsq; echo end; } >both; "
        "{ \"$J\" demo.bsq; \"$M\" -b 5 -o - demo.bsq; echo end; } >alone; cmp both alone && "
        "ls -A"));
    EXPECT_EQ(stdout_named.out, ".err\n.out\nalone\nboth\ndemo.bsq\n");
    EXPECT_EQ(stdout_named.err, "");
}

TEST_F(Output, AFileOfAnotherProcessIsWrittenFromItsStartAndCutToItsLength) {
    // A descriptor of another process, named in /proc: the file it holds is
    // written in place, and nothing of the longer text it held is left.
    expect_cases({
        {"x() { head -c 200000 /dev/zero | tr '\\0' x >held; }; x && "
         "{ sleep 30 7<>held & } && s=$! && "
         // The child opens its descriptor after the fork: waited for.
         "while ! test -e /proc/$s/fd/7; do sleep 0.01; done && "
         "\"$J\" -o /proc/$s/fd/7 demo.bsq && \"$J\" demo.bsq | cmp - held && x && "
         "\"$M\" -b 0 -o /proc/$s/fd/7 demo.bsq && \"$M\" -b 0 -o - demo.bsq | cmp - held && "
         "test -f held; r=$?; kill $s; exit $r",
         "", "", 0},
    });
}

TEST_F(Output, ALinkIsWrittenThroughToTheFileItNames) {
    expect_cases({
        {"mkdir links files && ln -s ../files/doc.json links/doc && \"$J\" -o links/doc demo.bsq "
         "&& \"$J\" demo.bsq | cmp - files/doc.json && readlink links/doc && ls -A links files",
         "../files/doc.json\nfiles:\ndoc.json\n\nlinks:\ndoc\n", "", 0},
        // bsq2mid: a link that names nothing is not written through without
        // -f, as cp does not; with -f the file it names is made. One that
        // names a file wants -f, and stays a link; the file keeps its mode.
        {"ln -s files/zero.mid zero && ! \"$M\" -b 0 -o zero demo.bsq && ls files && "
         "\"$M\" -f -b 0 -o zero demo.bsq && chmod 640 files/zero.mid && "
         "! \"$M\" -b 0 -o zero demo.bsq && \"$M\" -f -b 0 -o zero demo.bsq && test -L zero && "
         "\"$M\" -b 0 -o - demo.bsq | cmp - files/zero.mid && stat -c '%a %n' files/zero.mid",
         "doc.json\n640 files/zero.mid\n",
         "zero: not writing through dangling link\nzero: File exists\n", 0},
        // A chain of links, the last naming nothing: refused, or with -f the
        // file at its end made, the links kept.
        {"mkdir -p chain/end && ln -s end/x.mid chain/last && ln -s chain/last first && "
         "\"$M\" -b 5 -d chain -o first demo.bsq 2>/dev/null; "
         "\"$M\" -b 5 -o first demo.bsq; echo $?; ls chain/end; "
         "\"$M\" -f -b 5 -o first demo.bsq && readlink first chain/last && ls chain/end",
         "1\nchain/last\nend/x.mid\nx.mid\n", "first: not writing through dangling link\n", 0},
        // bsq2json replaces what -o names: through a link to nothing, the
        // file it names is made.
        {"ln -s files/new.json new && \"$J\" -o new demo.bsq && \"$J\" demo.bsq | "
         "cmp - files/new.json && test -L new && echo made",
         "made\n", "", 0},
        // A run that fails takes away the file it made there.
        {"printf KO >short.bsq && ln -s files/failed.json failed && \"$J\" -o failed short.bsq; "
         "echo $?; \"$M\" -f -b 0 -o failed short.bsq; echo $?; ls files",
         "1\n1\ndoc.json\nnew.json\nzero.mid\n",
         "short.bsq is not a KORG bsq file\nshort.bsq is not a KORG bsq file\n", 0},
    });
}

// Whether the system refuses to follow a link that another user owns in a
// sticky folder that all may write (fs.protected_symlinks).
bool symlinks_protected() {
    return test::read_file("/proc/sys/fs/protected_symlinks") == "1\n";
}

TEST_F(Output, ALinkThatAnotherUserPlantedInAStickyFolderIsNotFollowed) {
    if (geteuid() != 0 || !symlinks_protected()) {
        GTEST_SKIP() << "fs.protected_symlinks is off here (or this is not root, who can make "
                        "a link of another user's): nothing of the system's to keep";
    }
    // As another user (nobody's uid), in a sticky folder that all may
    // write: a link to root's file, and one to a file not yet made. The
    // shell's > is refused through the first; so are both programs, through
    // either, with -f or without; the other files of bsq2mid are written.
    expect_cases({
        {"mkdir sticky && chmod 1777 sticky && echo root\\'s >root.json && "
         "ln -s \"$PWD/root.json\" sticky/evil.json && "
         "ln -s \"$PWD/made.mid\" sticky/demo-0.mid && "
         "chown -h 65534:65534 sticky/evil.json sticky/demo-0.mid && "
         "{ { echo x >sticky/evil.json; } 2>/dev/null || echo refused; }",
         "refused\n", "", 0},
        {"\"$J\" -o sticky/evil.json demo.bsq", "", "sticky/evil.json: Permission denied\n", 1},
        {"\"$M\" -d sticky demo.bsq", "", "sticky/demo-0.mid: Permission denied\n", 1},
        {"\"$M\" -f -d sticky demo.bsq", "", "sticky/demo-0.mid: Permission denied\n", 1},
        {"cat root.json && ls -A . sticky",
         "root's\n.:\n.err\n.out\ndemo.bsq\nroot.json\nsticky\n\nsticky:\n"
         "demo-0.mid\ndemo-1.mid\ndemo-5.mid\nevil.json\n",
         "", 0},
    });
}

TEST_F(Output, WhereTheSystemRefusesOpenat2LinksAreFollowedAllTheSame) {
    // openat2 failed for every call (strace injects the error): as on a
    // system without it (ENOSYS), or behind a filter of system calls that
    // refuses it (EPERM). The paths are opened as open() follows them.
    if (std::system("strace -f -qq -o /dev/null true 2>/dev/null") != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    for (const char* error : {"ENOSYS", "EPERM"}) {
        const std::string without =
            std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                        "strace -f -qq -o /dev/null -e trace=openat2 -e inject=openat2:error=") +
            error + " ";
        const Outcome r = run(
            "rm -rf files links out && mkdir files links out && ln -s ../files/doc.json links/doc "
            "&& echo old >files/doc.json && " +
            without + "\"$J\" -o links/doc demo.bsq && \"$J\" demo.bsq | cmp - files/doc.json && " +
            without + "\"$M\" -d out demo.bsq && " + without + "\"$M\" -f -d out demo.bsq && " +
            without + "\"$M\" -d out demo.bsq; " + without + "\"$J\" -o out demo.bsq; ls out");
        EXPECT_EQ(r.out, "demo-0.mid\ndemo-1.mid\ndemo-5.mid\n") << error;
        EXPECT_EQ(r.err, "out/demo-0.mid: File exists\nout: Is a directory\n") << error;
    }
}

TEST_F(Output, TheInputIsNeverWrittenOver) {
    // Through its own name, a link and a second name: refused before
    // anything is written; the input stays as it was, and nothing is left.
    expect_cases({
        {"ln -s demo.bsq link.bsq && ln demo.bsq hard.bsq && mkdir out && "
         "ln -s ../demo.bsq out/demo-5.mid && cp demo.bsq before",
         "", "", 0},
        {"\"$J\" -o demo.bsq demo.bsq", "", "demo.bsq: is the input file\n", 1},
        {"\"$J\" -o link.bsq demo.bsq", "", "link.bsq: is the input file\n", 1},
        {"\"$J\" -o hard.bsq demo.bsq", "", "hard.bsq: is the input file\n", 1},
        {"\"$J\" -o demo.bsq link.bsq", "", "demo.bsq: is the input file\n", 1},
        {"\"$M\" -b 0 -o demo.bsq demo.bsq", "", "demo.bsq: is the input file\n", 1},
        {"\"$M\" -f -b 0 -o hard.bsq demo.bsq", "", "hard.bsq: is the input file\n", 1},
        {"\"$M\" -f -d out demo.bsq", "", "out/demo-5.mid: is the input file\n", 1},
        {"cmp demo.bsq before && ls -A . out",
         ".:\n.err\n.out\nbefore\ndemo.bsq\nhard.bsq\nlink.bsq\nout\n\nout:\ndemo-5.mid\n", "", 0},
    });
}

TEST_F(Output, AReplacedFileKeepsItsMode) {
    expect_cases({
        {"umask 022 && echo old >doc.json && echo old >song.mid && chmod 600 doc.json && "
         "chmod 640 song.mid && \"$J\" -o doc.json demo.bsq && "
         "\"$M\" -f -b 0 -o song.mid demo.bsq && stat -c '%a %n' doc.json song.mid && "
         "\"$J\" demo.bsq | cmp - doc.json && \"$M\" -b 0 -o - demo.bsq | cmp - song.mid",
         "600 doc.json\n640 song.mid\n", "", 0},
        {"umask 077 && \"$J\" -o new.json demo.bsq && stat -c %a new.json", "600\n", "", 0},
    });
}

TEST_F(Output, AFileIsReplacedOnlyWhereTheShellCouldWriteIt) {
    // As another user (nobody's uid), in a folder of that user's: a file
    // that the user may not write is not replaced, as the shell's > does not
    // write it, though the folder would allow a rename over it.
    const std::string as_nobody =
        "J=\"$J\" M=\"$M\" setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (geteuid() != 0 || chmod(dir.c_str(), 0711) != 0 ||
        run("mkdir u && chown 65534:65534 u && chmod 644 demo.bsq && " + as_nobody +
            "\"$J\" --version")
                .status != 0) {
        GTEST_SKIP() << "no other user to run the programs as (root, setpriv, programs that "
                        "any user may run)";
    }
    const Outcome r =
        run(as_nobody + "sh -c 'cd u && echo old >ro.json && chmod 444 ro.json && "
                        "{ { echo x >ro.json; } 2>/dev/null || echo refused; } && "
                        "\"$J\" -o ro.json ../demo.bsq; echo $?; "
                        "\"$M\" -f -b 0 -o ro.json ../demo.bsq; echo $?; cat ro.json; ls; "
                        "\"$M\" -d .. no-such.bsq; echo $?'");
    EXPECT_EQ(r.out, "refused\n1\n1\nold\nro.json\n2\n");
    // Nor is a folder that the user may not write taken for -d: told before
    // any input is read.
    EXPECT_EQ(r.err, "ro.json: Permission denied\nro.json: Permission denied\n"
                     "..: Permission denied\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Output, AFileThatASecondRunMakesMeanwhileIsNotReplaced) {
    // Two inputs of one stem, whose BSEQ 1 differs: the first run, in -d
    // out, passes its check that no target exists and makes its files; the
    // naming of each is held back (strace delays each call that names a file
    // by two seconds) while the second run writes BSEQ 1's file. The first
    // then names its other files, and that one fails, as it exists.
    if (std::system("strace -f -qq -o /dev/null true 2>/dev/null") != 0) {
        GTEST_SKIP() << "strace cannot trace here; the commit's refusal is tested in process "
                        "(OutputFileTest)";
    }
    bsqb::Image other = bsqb::demo_image();
    other.params[1].name("Other");
    ASSERT_EQ(std::system(("mkdir " + shell_quoted(dir + "/a") + " " + shell_quoted(dir + "/b") +
                           " " + shell_quoted(dir + "/out"))
                              .c_str()),
              0);
    write("a/demo.bsq", bsqb::build(bsqb::demo_image()));
    write("b/demo.bsq", bsqb::build(other));
    const Outcome r = run(
        // (LeakSanitizer, in the sanitizers' build, cannot work under ptrace.)
        "{ ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
        "strace -f -qq -o trace -e trace=openat,link,linkat,rename,renameat2 "
        "-e inject=link,linkat,rename,renameat2:delay_enter=2000000 "
        "\"$M\" -d out a/demo.bsq 2>first; echo $? >first-status; } & "
        "for i in $(seq 200); do grep -q 'openat(AT_FDCWD, \"out' trace 2>/dev/null && break; "
        "sleep 0.05; done; "
        "\"$M\" -b 1 -d out b/demo.bsq; echo \"second $?\"; wait; "
        "echo \"first $(cat first-status)\"; cat first; ls out; "
        "for n in 0 5; do \"$M\" -b $n -o - a/demo.bsq | cmp - out/demo-$n.mid || echo $n; done; "
        "\"$M\" -b 1 -o - b/demo.bsq | cmp - out/demo-1.mid || echo 1; "
        "\"$M\" -b 1 -o - a/demo.bsq | cmp -s - out/demo-1.mid && echo the first run\\'s");
    EXPECT_EQ(r.out, "second 0\nfirst 1\nout/demo-1.mid: File exists\n"
                     "demo-0.mid\ndemo-1.mid\ndemo-5.mid\n");
    EXPECT_EQ(r.err, "");
}

// A large file: ten BSEQs of 25,000 notes each in their bars, about 1 MiB,
// whose files take bsq2mid some milliseconds to write side by side.
bsqb::Bytes large_file() {
    bsqb::Image image;
    for (std::size_t bseq = 0; bseq < 10; ++bseq) {
        std::vector<bsqb::Event>& track = image.tracks[bseq][bsqb::kbd_track];
        for (unsigned bar = 0; track.size() < 25000; ++bar) {
            track.push_back(bsqb::bar(bar, 0x13));
            for (unsigned n = 0; n < 16; ++n) {
                track.push_back(bsqb::note(24 * n, 36 + (bar + n) % 48, 64, 30));
            }
        }
        track.push_back(bsqb::end_track());
    }
    return bsqb::build(image);
}

// Runs bsq2mid with `args`, its standard output and error to /dev/null.
pid_t start_bsq2mid(const std::vector<std::string>& args) {
    std::vector<std::string> words = {BSQ2MID_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

bool folder_takes_unnamed_files(const std::string& folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) {
        return false;
    }
    (void)close(fd);
    return true;
}

TEST_F(Output, ASignalAtAnyMomentLeavesNoTemporaryAndNoPartialFile) {
    write("large.bsq", large_file());
    const std::string whole = dir + "/whole";
    const std::string out = dir + "/out";
    fs::create_directory(whole);
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_for(start_bsq2mid({"-d", whole, dir + "/large.bsq"})), 0);
    const auto took = std::chrono::steady_clock::now() - begun;
    std::map<std::string, std::string> complete;
    for (const auto& entry : fs::directory_iterator(whole)) {
        complete[entry.path().filename().string()] = test::read_file(entry.path());
    }
    ASSERT_EQ(complete.size(), 10U);
    const std::string old = "old!";

    // SIGTERM over files that are replaced, and into an empty folder; SIGKILL
    // into an empty folder, where the files are unnamed until complete (on a
    // file system that has no unnamed files, a temporary name is left).
    struct Mode {
        int signal_number;
        bool replace;
    };
    std::vector<Mode> modes = {{SIGTERM, true}, {SIGTERM, false}};
    if (folder_takes_unnamed_files(dir)) {
        modes.push_back({SIGKILL, false});
    }
    std::mt19937 random(24);
    // At random moments over the whole run, from its start to a little past
    // its end.
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 5 / 4);
    for (const Mode& mode : modes) {
        // The trials whose signal ended the run between two of its files:
        // some of the ten written in full, and not all.
        int between_files = 0;
        for (int trial = 0; trial < 60; ++trial) {
            fs::remove_all(out);
            fs::create_directory(out);
            std::vector<std::string> args = {"-d", out, dir + "/large.bsq"};
            if (mode.replace) {
                for (const auto& [name, bytes] : complete) {
                    ASSERT_TRUE(bsqb::write_file(out + "/" + name, {'o', 'l', 'd', '!'}));
                }
                args.insert(args.begin(), "-f");
            }
            const pid_t pid = start_bsq2mid(args);
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            (void)kill(pid, mode.signal_number);
            const int status = wait_for(pid);
            std::string trace = "signal " + std::to_string(mode.signal_number);
            trace += mode.replace ? " -f, trial " : ", trial ";
            trace += std::to_string(trial);
            EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                        (WIFSIGNALED(status) && WTERMSIG(status) == mode.signal_number))
                << trace << ": status " << status;
            std::size_t written = 0;
            for (const auto& entry : fs::directory_iterator(out)) {
                const std::string name = entry.path().filename().string();
                const auto known = complete.find(name);
                ASSERT_NE(known, complete.end()) << trace << ": left " << name;
                const std::string bytes = test::read_file(entry.path());
                EXPECT_TRUE(bytes == known->second || (mode.replace && bytes == old))
                    << trace << ": " << name << " holds " << bytes.size() << " bytes";
                written += bytes == known->second ? 1U : 0U;
            }
            if (WIFSIGNALED(status) && written > 0 && written < complete.size()) {
                ++between_files;
            }
        }
        // Else the signals all came before or after the files were written,
        // and the test showed nothing of a run cut short.
        EXPECT_GT(between_files, 0)
            << "signal " << mode.signal_number << (mode.replace ? " -f" : "");
        std::printf("signal %d%s: %d of 60 runs ended between their files\n", mode.signal_number,
                    mode.replace ? " -f" : "", between_files);
    }
}

// The names in `folder`.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

TEST_F(Output, ARunRemovesTheTemporaryFilesThatKilledRunsLeftOfItsTargets) {
    // What a run killed while it named its file leaves: TARGET.partial-
    // and six letters or digits, a file of the run's user that no run holds
    // locked. A run that writes TARGET removes those, and only those: not
    // one that a live run holds locked, another user's, another target's,
    // nor a name of another form.
    const std::string out = dir + "/out";
    fs::create_directory(out);
    const std::set<std::string> left = {"demo-0.mid.partial-AAAAAA", "demo-5.mid.partial-zz9ZZ9",
                                        "doc.json.partial-a1b2c3"};
    const std::set<std::string> kept = {"demo-1.mid.partial-LOCKED",  "demo-1.mid.partial-nobody",
                                        "demo-3.mid.partial-AAAAAA",  "demo-0.mid.partial-AAAAA",
                                        "demo-0.mid.partial-AAAAAAA", "demo-0.mid.partial-AAAA-A"};
    for (const std::set<std::string>& set : {left, kept}) {
        for (const std::string& name : set) {
            ASSERT_TRUE(bsqb::write_file(out + "/" + name, {'o', 'l', 'd'})) << name;
        }
    }
    ASSERT_EQ(chown((out + "/demo-1.mid.partial-nobody").c_str(), 65534, 65534) == 0,
              geteuid() == 0);
    if (geteuid() != 0) {
        fs::remove(out + "/demo-1.mid.partial-nobody");
    }
    const int live = open((out + "/demo-1.mid.partial-LOCKED").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    const Outcome r = run("\"$M\" -d out demo.bsq && \"$J\" -o out/doc.json demo.bsq");
    (void)close(live);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::set<std::string> want = {"demo-0.mid", "demo-1.mid", "demo-5.mid", "doc.json"};
    for (const std::string& name : kept) {
        if (name != "demo-1.mid.partial-nobody" || geteuid() == 0) {
            want.insert(name);
        }
    }
    EXPECT_EQ(names_in(out), want);
}

TEST_F(Output, KilledRunsThatReplaceFilesLeaveNothingOnceARunEnds) {
    // bsq2mid -f killed (SIGKILL, which no handler sees) as it renames its
    // first file over the old one (strace sends the signal on that call),
    // when its files have their temporary names; three times, then one run
    // to its end, which leaves the three files complete and nothing else.
    if (std::system("strace -f -qq -o /dev/null true 2>/dev/null") != 0) {
        GTEST_SKIP() << "strace cannot trace here; a run's removal of left temporary files is "
                        "tested on files made as a killed run leaves them";
    }
    const std::string killed =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -o /dev/null "
        "-e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:signal=KILL "
        "\"$M\" -f -d out demo.bsq; echo $?; ls out | grep -c '[.]mid[.]partial-'";
    ASSERT_EQ(run("mkdir out && for n in 0 1 5; do echo old >out/demo-$n.mid; done").status, 0);
    for (int trial = 0; trial < 3; ++trial) {
        const Outcome r = run(killed);
        // Killed, leaving one temporary file or more.
        EXPECT_EQ(r.out.substr(0, 4), "137\n") << trial;
        EXPECT_GE(std::stoi(r.out.substr(4)), 1) << trial << ": " << r.out;
    }
    expect_cases({
        {"\"$M\" -f -d out demo.bsq && ls -A out && for n in 0 1 5; do "
         "\"$M\" -b $n -o - demo.bsq | cmp - out/demo-$n.mid; done",
         "demo-0.mid\ndemo-1.mid\ndemo-5.mid\n", "", 0},
    });
}

} // namespace
