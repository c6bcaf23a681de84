#include "picture_path.h"

std::string pictureArgument(std::string_view commandLine) {
    size_t position = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        const size_t closing = commandLine.find('"', 1);
        position = closing == std::string_view::npos ? commandLine.size() : closing + 1;
    } else {
        while (position < commandLine.size() && static_cast<unsigned char>(commandLine[position]) > 32) ++position;
    }
    while (position < commandLine.size()) {
        const unsigned char c = static_cast<unsigned char>(commandLine[position]);
        if (c < 1 || c > 32) break;
        ++position;
    }
    return std::string(commandLine.substr(position));
}

std::string normalizePicturePath(std::string_view path) {
    if (!path.empty() && path.front() == '"') path.remove_prefix(1);
    if (!path.empty() && path.back() == '"') path.remove_suffix(1);
    return std::string(path);
}

std::string pictureExtension(std::string_view path) {
    for (size_t position = path.size(); position-- > 1;) {
        if (path[position] == '.') return std::string(path.substr(position + 1));
    }
    return std::string();
}

namespace {
unsigned char lowered(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}
}  // namespace

int compareIgnoringCase(std::string_view left, std::string_view right) {
    const size_t common = left.size() < right.size() ? left.size() : right.size();
    for (size_t position = 0; position < common; ++position) {
        const int difference = int(lowered(left[position])) - int(lowered(right[position]));
        if (difference != 0) return difference;
    }
    if (left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}

PictureKind pictureKindOf(std::string_view extension) {
    if (compareIgnoringCase(extension, "jpg") == 0 || compareIgnoringCase(extension, "jpeg") == 0) return PictureKind::Jpeg;
    if (compareIgnoringCase(extension, "gif") == 0) return PictureKind::Gif;
    if (compareIgnoringCase(extension, "bmp") == 0) return PictureKind::Bmp;
    return PictureKind::None;
}
