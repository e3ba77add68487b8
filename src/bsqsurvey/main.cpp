// bsqsurvey [--json] [--names FILE] [-o PATH] FILE...: what every byte of
// the fixed regions holds across a collection of BSQ files, what each unread
// piece follows, and the events of every kind; FILE may be a folder, whose
// *.bsq and *.BSQ files are read, in all its folders.
//
// Exit status: 0 when every file was read; 1 when any could not be opened,
// was no BSQ file or could not be read (each told on standard error, the
// others surveyed), the names file was refused, or the report could not be
// written; 2 after a usage error.
#include "cli/arguments.h"
#include "cli/open_input.h"
#include "cli/output_file.h"
#include "cli/parallel.h"
#include "cli/program_output.h"
#include "cli/signals.h"
#include "io/input.h"
#include "names_file/names_file.h"
#include "output/output.h"
#include "survey/report.h"
#include "survey/survey.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <getopt.h>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int json_option = 0x200;
constexpr int names_option = 0x201;

constexpr bsq::ProgramTexts program = {
    .name = "bsqsurvey",
    .usage = "usage: bsqsurvey [--json] [--names FILE] [-o PATH] FILE...\n",
    .help = "Surveys BSQ files: what each byte of the header, the parameter blocks and the\n"
            "track control records holds across them, which known field each unread byte\n"
            "follows, and the events of each kind. A FILE that is a folder is searched for\n"
            "*.bsq and *.BSQ files, in all its folders.\n"
            "\n"
            "  --json          write the report as one JSON document\n"
            "  --names FILE    survey the bytes and bits that the names file names, by name\n"
            "  -o PATH         write the report to PATH (- for standard output)\n"
            "  --help          show this help and exit\n"
            "  --version       show the version and exit\n"};

constexpr bsq::LongOption long_options[] = {{"json", json_option, false},
                                            {"names", names_option, true}};

// A progress line on a terminal, when more than this many files are read.
constexpr std::size_t progress_from = 100;

bool is_bsq_name(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".bsq" || extension == ".BSQ";
}

// The files of an operand: itself, or a folder's *.bsq and *.BSQ files, in
// the order of their names. False when a folder could not be read whole
// (told).
bool add_operand(const char* operand, std::vector<std::string>& files) {
    std::error_code error;
    if (!std::filesystem::is_directory(operand, error)) {
        files.emplace_back(operand);
        return true;
    }
    std::vector<std::string> found;
    bool whole = true;
    std::filesystem::recursive_directory_iterator it(operand, error);
    const std::filesystem::recursive_directory_iterator end;
    while (!error && it != end) {
        std::error_code kind_error;
        if (it->is_regular_file(kind_error) && is_bsq_name(it->path())) {
            found.push_back(it->path().string());
        }
        it.increment(error);
    }
    if (error) {
        (void)std::fprintf(stderr, "%s: %s\n", operand, error.message().c_str());
        whole = false;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return whole;
}

} // namespace

int main(int argc, char** argv) {
    bsq::CommandLine line{program, argc, argv};
    line.long_options = long_options;
    std::string out_path = "-";
    const char* names_path = nullptr;
    bool json = false;
    while (const int option = bsq::next_option(line, "o:")) {
        switch (option) {
        case 'o':
            if (*optarg == '\0') {
                return bsq::bad_argument(program, 'o', "a file name", optarg);
            }
            out_path = optarg;
            break;
        case json_option: json = true; break;
        case names_option: names_path = optarg; break;
        default: return bsq::usage_error(program, "unknown option");
        }
    }
    if (line.exit_status >= 0) {
        return line.exit_status;
    }
    if (optind >= argc) {
        return bsq::usage_error(program, "no FILE");
    }
    bsq::NamesFile names;
    if (names_path != nullptr && !bsq::load_names_told(names_path, names)) {
        return 1;
    }
    std::vector<std::string> files;
    std::uint64_t unreadable_folders = 0;
    for (int i = optind; i < argc; ++i) {
        if (!add_operand(argv[i], files)) {
            ++unreadable_folders;
        }
    }
    if (out_path != "-") {
        const bsq::FileId out_id = bsq::file_id(out_path.c_str());
        for (const std::string& file : files) {
            if (bsq::same_file(out_id, bsq::file_id(file.c_str()))) {
                bsq::report_output_is_input(out_path);
                return 1;
            }
        }
    }

    const bsq::SurveyPlan plan = bsq::make_survey_plan(names_path != nullptr ? &names : nullptr);
    const std::size_t workers = std::max<std::size_t>(
        1, std::min<std::size_t>(files.size(), std::max(1U, std::thread::hardware_concurrency())));
    std::vector<std::unique_ptr<bsq::Survey>> surveys(workers);
    std::atomic<std::size_t> next{0};
    std::size_t done = 0; // files, under progress_lock
    std::mutex progress_lock;
    const bool progress = files.size() > progress_from && isatty(STDERR_FILENO) == 1;
    bsq::for_each_parallel(workers, [&](std::size_t worker) {
        surveys[worker] = bsq::make_survey(plan);
        bsq::Survey& survey = *surveys[worker];
        const auto input = std::make_unique<bsq::Input>();
        for (std::size_t i = next++; i < files.size(); i = next++) {
            std::FILE* file = bsq::open_input(files[i].c_str());
            if (file == nullptr) {
                ++survey.files_not_read;
            } else {
                bsq::input_open(*input, file, files[i].c_str());
                (void)bsq::survey_file(*input, plan, survey);
                (void)std::fclose(file); // only read
            }
            if (progress) {
                // Counted under the lock, so that the line only goes up.
                const std::lock_guard<std::mutex> hold(progress_lock);
                (void)std::fprintf(stderr, "\rbsqsurvey: %zu of %zu files", ++done, files.size());
            }
        }
    });
    if (progress) {
        (void)std::fputs("\n", stderr);
    }
    bsq::Survey& total = *surveys[0];
    for (std::size_t w = 1; w < workers; ++w) {
        bsq::add_survey(total, *surveys[w]);
    }
    total.files_not_read += unreadable_folders;

    const std::string report = json ? bsq::survey_json(plan, total) : bsq::survey_text(plan, total);
    // The report's one output, as program_output_open() opens it, without
    // its check against one input: the inputs were checked above.
    bsq::ProgramOutput output;
    output.to_stdout = out_path == "-";
    if (!output.to_stdout) {
        bsq::remove_temporary_on_signals();
        output.file.through_dangling = true; // the report replaces what PATH names, as > does
        if (!bsq::output_file_create(output.file, out_path)) {
            bsq::report_output_error(output.file);
            return 1;
        }
    }
    bsq::output_open(output.out, output.buffer, output.to_stdout ? stdout : output.file.file);
    bsq::OutputCursor cursor = bsq::output_cursor(output.out);
    std::string_view rest = report;
    while (!rest.empty()) {
        if (cursor.at == cursor.end) {
            bsq::output_drain(output.out, cursor);
        }
        const std::size_t n =
            std::min(rest.size(), static_cast<std::size_t>(cursor.end - cursor.at));
        std::memcpy(cursor.at, rest.data(), n);
        cursor.at += n;
        rest.remove_prefix(n);
    }
    bsq::output_advance(output.out, cursor);
    const int status = bsq::program_output_close(output, true);
    return status != 0 ? status : total.files_not_read != 0 ? 1 : 0;
}
