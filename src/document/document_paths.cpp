/*
 * Prints JSON arrays that lead to single values of the document, each from a format put together
 * at compile time. BSEQ, word and byte numbers go out as given, without a range check. Only the
 * event path consults the track directory, because "tracks" leaves out empty tracks and a slot
 * number is therefore not an index into it.
 */
#include "document/document_paths.h"

#include "json_writer/json_writer.h"

namespace bsq {

const char* document_kbd_key(std::int16_t index) {
    // Any index but 0 gives "kbd2".
    return index == 0 ? "kbd1" : "kbd2";
}

bool document_holds_track(const TrackDirectory& directory, std::int16_t bseq, std::int16_t slot) {
    return !track_is_empty(directory, bseq, slot);
}

// Counts the held tracks before `slot`: with slots 0 and 3 filled and 1 and 2 empty, slot 3 gets
// index 1. `slot` itself is not tested, so an empty one gets the index that the next held track
// has.
std::int16_t document_track_index(const TrackDirectory& directory, std::int16_t bseq,
                                  std::int16_t slot) {
    std::int16_t index = 0;
    for (std::int16_t s = 0; s < slot; ++s) {
        index =
            static_cast<std::int16_t>(index + (document_holds_track(directory, bseq, s) ? 1 : 0));
    }
    return index;
}

template <Format K> inline constexpr auto quoted = document_quoted<K>;

// Each path goes out in one put(), of a format made of its keys.
void put_header_path(Output& out, std::uint32_t byte) {
    put<json_array_of<json_inline, quoted<document_key::header>, "%u">>(out, byte);
}

void put_name_path(Output& out, std::int16_t bseq) {
    put<json_array_of<json_inline, quoted<document_key::bseqs>, "%d", quoted<document_key::name>>>(
        out, bseq);
}

void put_params_path(Output& out, std::int16_t bseq, const char* record_key,
                     std::int16_t record_index, const char* field) {
    // Tested first, so without a record key `record_index` is ignored. With one, a negative index
    // means a single record, while 0 is already an array's first element.
    if (record_key == nullptr) {
        put<json_array_of<json_inline, quoted<document_key::bseqs>, "%d",
                          quoted<document_key::params>, "\"%s\"">>(out, bseq, field);
    } else if (record_index < 0) {
        put<json_array_of<json_inline, quoted<document_key::bseqs>, "%d",
                          quoted<document_key::params>, "\"%s\"", "\"%s\"">>(out, bseq, record_key,
                                                                             field);
    } else {
        put<json_array_of<json_inline, quoted<document_key::bseqs>, "%d",
                          quoted<document_key::params>, "\"%s\"", "%d", "\"%s\"">>(
            out, bseq, record_key, record_index, field);
    }
}

void put_directory_path(Output& out, std::int16_t word) {
    put<json_array_of<json_inline, quoted<document_key::directory>, "%d">>(out, word);
}

void put_event_path(Output& out, const TrackDirectory& directory, std::int16_t bseq,
                    std::int16_t slot, std::uint32_t event) {
    // Only the slot is converted; `event` must already be the index in "events".
    put<event_path_format>(out, bseq, document_track_index(directory, bseq, slot), event);
}

} // namespace bsq
