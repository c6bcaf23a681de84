#pragma once
#include <string>
#include <string_view>

// The command line without the program's own name and the blanks after it: the whole rest,
// quotes and blanks included, is one picture path (possibly empty).
std::string pictureArgument(std::string_view commandLine);

// Removes one leading and then one trailing double quote.
std::string normalizePicturePath(std::string_view path);

// The text behind the last "." of the path; a "." in the first position does not count.
std::string pictureExtension(std::string_view path);

enum class PictureKind { None, Jpeg, Gif, Bmp };

// Which loader an extension goes to, letter case ignored.
PictureKind pictureKindOf(std::string_view extension);

// Compares like _stricmp: unsigned bytes after A to Z became a to z; negative, 0 or positive.
int compareIgnoringCase(std::string_view left, std::string_view right);
