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
#include <spawn.h>
#include <string>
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
        // bsq2mid: a link that names nothing takes no file's place; one that
        // names a file wants -f, and stays a link.
        {"ln -s files/zero.mid zero && \"$M\" -b 0 -o zero demo.bsq && test -f files/zero.mid && "
         "! \"$M\" -b 0 -o zero demo.bsq && \"$M\" -f -b 0 -o zero demo.bsq && test -L zero && "
         "ls files",
         "doc.json\nzero.mid\n", "zero: File exists\n", 0},
    });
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

} // namespace
