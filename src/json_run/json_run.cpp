/*
 * Turns BSQ files into JSON documents by two paths, chosen on the number of files. A single file
 * streams straight to the output. For any other number the inputs are opened up front, each
 * document is built in memory by a parallel job, and a mutex, a condition variable and a counter
 * make the jobs write in the order given. A file that fails leaves no line but turns the exit
 * status to 1.
 */
#include "json_run/json_run.h"

#include "cli/open_input.h"
#include "cli/output_file.h"
#include "cli/parallel.h"
#include "cli/program_output.h"
#include "document/document.h"
#include "io/input.h"
#include "output/output.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace bsq {

namespace {

// One file's document.
int run_one(char* name, const std::string& out_path, const NamesFile* names) {
    std::FILE* file = open_input(name);
    if (file == nullptr) {
        return 1;
    }
    // Read for as long as the document is written.
    Input input;
    input_open(input, file, name);
    auto document = std::make_unique<ProgramOutput>();
    if (!program_output_open(*document, out_path, file)) {
        (void)std::fclose(file);
        return 1;
    }
    const ReadStatus result = write_bsq_json(input, document->out, names);
    (void)std::fclose(file); // only read: a failure to close it changes nothing
    return program_output_close(*document, result == ReadStatus::ok);
}

// A file's document in memory, its line ends removed and one put at its end.
struct Line {
    // Allocated by open_memstream and freed by the job once its turn is over, also when the
    // document failed.
    char* bytes = nullptr;
    std::size_t size = 0;
    bool whole = false; // read to its end and written whole
};

void make_line(std::FILE* file, char* name, const NamesFile* names, Line& line) {
    std::FILE* sink = open_memstream(&line.bytes, &line.size);
    if (sink == nullptr) {
        (void)std::fprintf(stderr, "%s: no memory for its document\n", name);
        return;
    }
    Input input;
    input_open(input, file, name);
    std::vector<char> buffer(output_buffer_size);
    Output out;
    output_open(out, buffer, sink);
    const ReadStatus result = write_bsq_json(input, out, names);
    const int error = output_close(out);
    // open_memstream brings line.bytes and line.size up to date on a flush or close, so neither
    // may be used before this.
    const bool closed = std::fclose(sink) == 0;
    if (error != 0 || !closed) {
        (void)std::fprintf(stderr, "%s: no memory for its document\n", name);
        return;
    }
    line.whole = result == ReadStatus::ok;
    // std::remove packs the other bytes to the front and yields their new end: "{\n}\n", 4 bytes,
    // becomes "{}" with size 2.
    line.size = static_cast<std::size_t>(std::remove(line.bytes, line.bytes + line.size, '\n') -
                                         line.bytes);
}

// Many files' documents, one a line.
int run_lines(std::span<char* const> files, const std::string& out_path, const NamesFile* names) {
    bool failed = false;
    std::vector<std::FILE*> inputs(files.size(), nullptr);
    for (std::size_t i = 0; i < files.size(); ++i) {
        inputs[i] = open_input(files[i]);
        failed = failed || inputs[i] == nullptr;
    }
    const auto close_inputs = [&inputs] {
        for (std::FILE* file : inputs) {
            if (file != nullptr) {
                (void)std::fclose(file); // only read
            }
        }
    };
    const auto first = std::find_if(inputs.begin(), inputs.end(),
                                    [](const std::FILE* file) { return file != nullptr; });
    // With no input open the run ends before the output is opened, and there is nothing to close.
    if (first == inputs.end()) {
        return 1;
    }
    // Each open input is compared here, because program_output_open below is handed just the first
    // of them.
    if (out_path != "-" && std::any_of(inputs.begin(), inputs.end(), [&out_path](std::FILE* file) {
            return file != nullptr && output_file_is(out_path, file_id(file));
        })) {
        report_output_is_input(out_path);
        close_inputs();
        return 1;
    }
    auto document = std::make_unique<ProgramOutput>();
    if (!program_output_open(*document, out_path, *first)) {
        close_inputs();
        return 1;
    }
    // Each file's line is made on a thread of its own, then written once
    // the lines before it are: jobs are taken in order, so a job waits only
    // for those of lower numbers.
    std::mutex mutex;
    std::condition_variable turn;
    std::size_t written = 0;
    // A vector<bool> packs several flags into one word, so jobs may write to it only while they
    // hold the mutex.
    std::vector<bool> whole(files.size(), false);
    for_each_parallel(files.size(), [&](std::size_t i) {
        Line line;
        if (inputs[i] != nullptr) {
            make_line(inputs[i], files[i], names, line);
        }
        std::unique_lock<std::mutex> lock(mutex);
        // Each job has to pass here, also one without an input or a document, since `written` must
        // reach every number in turn or later jobs would wait for good.
        turn.wait(lock, [&written, i] { return written == i; });
        if (line.whole) {
            Output& out = document->out;
            std::FILE* sink = out.sink;
            // The line goes straight to the sink; an error number that is already recorded is
            // kept.
            if ((std::fwrite(line.bytes, 1, line.size, sink) != line.size ||
                 std::fputc('\n', sink) == EOF) &&
                out.error == 0) {
                out.error = last_error_number();
            }
        }
        whole[i] = line.whole;
        ++written;
        lock.unlock();
        turn.notify_all();
        // free accepts null, which a job without an input still holds.
        std::free(line.bytes);
    });
    close_inputs();
    failed = failed || std::find(whole.begin(), whole.end(), false) != whole.end();
    // Closed as whole even when lines were left out; `failed` carries that into the exit status.
    const int status = program_output_close(*document, true);
    return failed ? 1 : status;
}

} // namespace

int run_bsq2json(std::span<char* const> files, const std::string& out_path,
                 const NamesFile* names) {
    if (files.size() == 1) {
        return run_one(files[0], out_path, names);
    }
    return run_lines(files, out_path, names);
}

} // namespace bsq
