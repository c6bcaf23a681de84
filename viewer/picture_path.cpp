#include "picture_path.h"

WideText pictureArgument(WideView commandLine) {
    size_t position = 0;
    if (!commandLine.empty() && commandLine[0] == u'"') {
        const size_t closing = commandLine.find(u'"', 1);
        position = closing == WideView::npos ? commandLine.size() : closing + 1;
    } else {
        while (position < commandLine.size() && uint32_t(commandLine[position]) > 32) ++position;
    }
    while (position < commandLine.size()) {
        const uint32_t c = uint32_t(commandLine[position]);
        if (c < 1 || c > 32) break;
        ++position;
    }
    return WideText(commandLine.substr(position));
}

WideText normalizePicturePath(WideView path) {
    if (!path.empty() && path.front() == u'"') path.remove_prefix(1);
    if (!path.empty() && path.back() == u'"') path.remove_suffix(1);
    return WideText(path);
}

WideText pictureExtension(WideView path) {
    for (size_t position = path.size(); position-- > 1;) {
        if (path[position] == u'.') return WideText(path.substr(position + 1));
    }
    return WideText();
}

namespace {
uint32_t lowered(WideChar c) {
    const uint32_t unit = uint32_t(c);
    return unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit;
}
}  // namespace

int compareIgnoringCase(WideView left, WideView right) {
    const size_t common = left.size() < right.size() ? left.size() : right.size();
    for (size_t position = 0; position < common; ++position) {
        const int difference = int(lowered(left[position])) - int(lowered(right[position]));
        if (difference != 0) return difference;
    }
    if (left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}

PictureKind pictureKindOf(WideView extension) {
    if (compareIgnoringCase(extension, widened("jpg")) == 0 || compareIgnoringCase(extension, widened("jpeg")) == 0) {
        return PictureKind::Jpeg;
    }
    if (compareIgnoringCase(extension, widened("gif")) == 0) return PictureKind::Gif;
    if (compareIgnoringCase(extension, widened("bmp")) == 0) return PictureKind::Bmp;
    return PictureKind::None;
}
