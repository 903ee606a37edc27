// A small SVG writer for the pictures: text appended to a string, then written at once.
#pragma once
#include <string>

namespace tarrowsim {

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text with the characters that SVG's markup reserves in text and attributes written as entities.
std::string escaped(const std::string& text);
// False, with error set, when the file cannot be written whole.
bool writeText(const std::string& path, const std::string& text, std::string* error);

// A round step for about `wanted` ticks over span: 1, 2 or 5 times a power of ten.
double tickStep(double span, int wanted);
// About how wide a line of text is drawn at this font size, from a character width of the sans
// fonts the pictures ask for: enough to keep a legend inside its picture.
double textWidth(const std::string& text, double fontSize = 12);

// The document's opening: size, a white background and the default font.
std::string svgStart(double width, double height);
// ` stroke-dasharray="DASH"`, or nothing when dash is null.
std::string dashAttribute(const char* dash);

} // namespace tarrowsim
