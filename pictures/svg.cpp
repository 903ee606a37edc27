/*
 * Builds SVG text piece by piece in a string and writes a finished string to disk. Callers format
 * through appendf and pass free text through escaped first; svgStart gives the opening tag, and
 * the closing one is left to the caller.
 */
#include "svg.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

namespace tarrowsim {

namespace {
const char sansSerif[] = "font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\"";
}

// Formats into a fixed buffer and, only when the text does not fit, a second time into a string of
// the exact length. A formatting error appends nothing.
void appendf(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf has used up args, so it has to be started again.
    va_start(args, format);
    vsnprintf(&big[0], big.size(), format, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    out += big;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool writeText(const std::string& path, const std::string& text, std::string* error) {
    FILE* file = fopen(path.c_str(), "wb");
    bool ok = file && fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may be written out only at fclose, so a failure there counts as a failed
    // write.
    if (file && fclose(file) != 0) ok = false;
    if (!ok) *error = path + ": cannot write the file";
    return ok;
}

// A span of 1000 with 8 wanted gives raw 125 and power 100, so 200 is the first step that is large
// enough.
double tickStep(double span, int wanted) {
    if (span <= 0) return 1;
    double raw = span / wanted;
    double power = pow(10, floor(log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    // Reached only if rounding leaves 10 * power just below raw.
    return 10 * power;
}

double textWidth(const std::string& text, double fontSize) {
    // DejaVu Sans, the widest of the three, averages a little under 0.62 em per character.
    size_t characters = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters; // count UTF-8 sequences, not bytes
    return static_cast<double>(characters) * fontSize * 0.62;
}

std::string svgStart(double width, double height) {
    std::string out;
    appendf(
        out,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "%s font-size=\"12\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n",
        width, height, width, height, sansSerif);
    return out;
}

std::string dashAttribute(const char* dash) {
    return dash ? std::string(" stroke-dasharray=\"") + dash + "\"" : std::string();
}

} // namespace tarrowsim
