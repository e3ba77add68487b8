#include "document/document_paths.h"

#include "json_writer/json_writer.h"

namespace bsq {

const char* document_kbd_key(std::int16_t index) {
    return index == 0 ? "kbd1" : "kbd2";
}

bool document_holds_track(const TrackDirectory& directory, std::int16_t bseq, std::int16_t slot) {
    return !track_is_empty(directory, bseq, slot);
}

std::int16_t document_track_index(const TrackDirectory& directory, std::int16_t bseq,
                                  std::int16_t slot) {
    std::int16_t index = 0;
    for (std::int16_t s = 0; s < slot; ++s) {
        index =
            static_cast<std::int16_t>(index + (document_holds_track(directory, bseq, s) ? 1 : 0));
    }
    return index;
}

void put_header_path(Output& out, std::uint32_t byte) {
    JsonArray<json_inline> path(out);
    path.word(document_key::header.text);
    path.number(byte);
}

void put_name_path(Output& out, std::int16_t bseq) {
    JsonArray<json_inline> path(out);
    path.word(document_key::bseqs.text);
    path.number(bseq);
    path.word(document_key::name.text);
}

void put_params_path(Output& out, std::int16_t bseq, const char* record_key,
                     std::int16_t record_index, const char* field) {
    JsonArray<json_inline> path(out);
    path.word(document_key::bseqs.text);
    path.number(bseq);
    path.word(document_key::params.text);
    if (record_key != nullptr) {
        path.word(record_key);
        if (record_index >= 0) {
            path.number(record_index);
        }
    }
    path.word(field);
}

void put_directory_path(Output& out, std::int16_t word) {
    JsonArray<json_inline> path(out);
    path.word(document_key::directory.text);
    path.number(word);
}

void put_event_path(Output& out, const TrackDirectory& directory, std::int16_t bseq,
                    std::int16_t slot, std::uint32_t event) {
    JsonArray<json_inline> path(out);
    path.word(document_key::bseqs.text);
    path.number(bseq);
    path.word(document_key::tracks.text);
    path.number(document_track_index(directory, bseq, slot));
    path.word(document_key::events.text);
    path.number(event);
}

} // namespace bsq
