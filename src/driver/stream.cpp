#include "driver/stream.h"

#include <cerrno>
#include <cstring>

namespace bsq {

namespace {

// Errors of the host that leave errno at 0 are still errors.
int last_error_number() {
    return errno != 0 ? errno : EIO;
}

// ---- input -----------------------------------------------------------------

struct InputState {
    std::FILE* file = nullptr;
    const char* name = "";
    // buffer[begin, end) holds the file's bytes from offset `window` + begin on.
    std::uint32_t window = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool at_end = false;
    int error = 0;
    unsigned char buffer[64 * 1024];
};

InputState input;

// Reads the next block of the file into the buffer; false when nothing more
// can be read.
bool input_fill() {
    if (input.at_end || input.error != 0 || input.file == nullptr) {
        return false;
    }
    input.window += static_cast<std::uint32_t>(input.end);
    input.begin = 0;
    input.end = std::fread(input.buffer, 1, sizeof input.buffer, input.file);
    if (input.end < sizeof input.buffer) {
        if (std::ferror(input.file) != 0) {
            input.error = last_error_number();
        } else {
            input.at_end = true;
        }
    }
    return input.end > 0;
}

// ---- output ----------------------------------------------------------------

struct OutputState {
    std::FILE* sink = nullptr;
    std::size_t length = 0;
    int error = 0;
    char buffer[64 * 1024];
};

OutputState output;

void output_flush_buffer() {
    if (output.sink != nullptr && output.error == 0 && output.length > 0) {
        errno = 0;
        if (std::fwrite(output.buffer, 1, output.length, output.sink) != output.length) {
            output.error = last_error_number();
        }
    }
    output.length = 0;
}

void output_fill(char c, std::size_t count) {
    for (; count > 0; --count) {
        output_char(c);
    }
}

// Writes `digits` (count of them, most significant first) as one field of a
// conversion: a sign, zero padding or blank padding up to `width`.
void output_number(const char* digits, std::size_t count, bool negative, std::size_t width,
                   bool left, bool zero_pad) {
    const std::size_t used = count + (negative ? 1U : 0U);
    const std::size_t pad = width > used ? width - used : 0;
    if (!left && !zero_pad) {
        output_fill(' ', pad);
    }
    if (negative) {
        output_char('-');
    }
    if (!left && zero_pad) {
        output_fill('0', pad);
    }
    output_text(digits, count);
    if (left) {
        output_fill(' ', pad);
    }
}

// The digits of `value` in base 10 or 16, at the end of `digits`; returns
// where they begin.
char* number_digits(std::uint32_t value, std::uint32_t base, char* digits_end) {
    char* p = digits_end;
    do {
        *--p = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value != 0);
    return p;
}

} // namespace

void input_open(std::FILE* file, const char* name) {
    input.file = file;
    input.name = name;
    input.window = 0;
    input.begin = 0;
    input.end = 0;
    input.at_end = false;
    input.error = 0;
}

const char* input_name() {
    return input.name;
}

bool input_seek(std::uint32_t offset) {
    // A position inside the bytes already buffered needs no call of the
    // host; bytes read before a read error are still listed.
    if (input.end > 0 && offset >= input.window && offset - input.window <= input.end) {
        input.begin = offset - input.window;
        return true;
    }
    if (input.error != 0) {
        return false;
    }
    errno = 0;
    if (input.file == nullptr || std::fseek(input.file, static_cast<long>(offset), SEEK_SET) != 0) {
        input.error = last_error_number();
        return false;
    }
    input.window = offset;
    input.begin = 0;
    input.end = 0;
    input.at_end = false;
    return true;
}

std::size_t input_read(void* dest, std::size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    std::size_t done = 0;
    while (done < count) {
        if (input.begin == input.end && !input_fill()) {
            break;
        }
        std::size_t take = input.end - input.begin;
        if (take > count - done) {
            take = count - done;
        }
        std::memcpy(out + done, input.buffer + input.begin, take);
        input.begin += take;
        done += take;
    }
    return done;
}

std::uint32_t input_offset() {
    return input.window + static_cast<std::uint32_t>(input.begin);
}

int input_error() {
    return input.error;
}

void output_open(std::FILE* sink) {
    output.sink = sink;
    output.length = 0;
    output.error = 0;
}

int output_close() {
    output_flush_buffer();
    if (output.sink != nullptr) {
        errno = 0;
        if (std::fflush(output.sink) != 0 && output.error == 0) {
            output.error = last_error_number();
        }
        if (std::ferror(output.sink) != 0 && output.error == 0) {
            output.error = EIO;
        }
    }
    return output.error;
}

void output_char(char c) {
    if (output.length == sizeof output.buffer) {
        output_flush_buffer();
    }
    output.buffer[output.length++] = c;
}

void output_text(const char* text, std::size_t length) {
    while (length > 0) {
        if (output.length == sizeof output.buffer) {
            output_flush_buffer();
        }
        std::size_t take = sizeof output.buffer - output.length;
        if (take > length) {
            take = length;
        }
        std::memcpy(output.buffer + output.length, text, take);
        output.length += take;
        text += take;
        length -= take;
    }
}

void put_args(const char* format, const FormatArg* args, std::size_t count) {
    std::size_t next = 0;
    const char* p = format;
    while (*p != '\0') {
        const char* literal = p;
        while (*p != '\0' && *p != '%') {
            ++p;
        }
        output_text(literal, static_cast<std::size_t>(p - literal));
        if (*p == '\0') {
            break;
        }
        ++p; // the '%'
        if (*p == '%') {
            output_char('%');
            ++p;
            continue;
        }
        bool left = false;
        bool zero_pad = false;
        for (; *p == '-' || *p == '0'; ++p) {
            left = left || *p == '-';
            zero_pad = zero_pad || *p == '0';
        }
        std::size_t width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            width = width * 10 + static_cast<std::size_t>(*p - '0');
        }
        bool has_precision = false;
        std::size_t precision = 0;
        if (*p == '.') {
            has_precision = true;
            for (++p; *p >= '0' && *p <= '9'; ++p) {
                precision = precision * 10 + static_cast<std::size_t>(*p - '0');
            }
        }
        while (*p == 'l') {
            ++p;
        }
        const char conversion = *p;
        if (conversion == '\0') {
            break;
        }
        ++p;
        if (next == count) {
            continue; // a conversion without its argument prints nothing
        }
        const FormatArg& arg = args[next++];
        if (conversion == 's') {
            const char* text = arg.text != nullptr ? arg.text : "";
            const std::size_t length = has_precision ? strnlen(text, precision) : std::strlen(text);
            const std::size_t pad = width > length ? width - length : 0;
            if (!left) {
                output_fill(' ', pad);
            }
            output_text(text, length);
            if (left) {
                output_fill(' ', pad);
            }
        } else {
            char digits[16];
            char* digits_end = digits + sizeof digits;
            const bool hex = conversion == 'X';
            const bool negative = !hex && arg.number < 0;
            std::uint32_t magnitude = static_cast<std::uint32_t>(arg.number);
            if (negative) {
                magnitude = 0U - magnitude;
            }
            const char* first = number_digits(magnitude, hex ? 16U : 10U, digits_end);
            output_number(first, static_cast<std::size_t>(digits_end - first), negative, width,
                          left, zero_pad);
        }
    }
}

} // namespace bsq
