// Stepping through a folder while the next picture is decoded ahead: each step shows the right
// picture, a file changed, replaced or removed after it was decoded ahead is read again, and a
// decoder's warning comes once, when its picture is stepped to.
#include "e2e_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_pictures.h"
#include "resource.h"

namespace {

using namespace e2e;

struct Ovela {
    Process process;
    HWND window = nullptr;
};

bool startOvela(Ovela& ovela, const std::wstring& path) {
    if (!startProgram(ovela.process, commandLineFor(L"ovela.exe", L"\"" + path + L"\""))) return false;
    ovela.window = waitForWindow(ovela.process.processId, {L"#32770", L"Ovela"});
    return ovela.window != nullptr;
}

// A JPEG written into the folder and what the viewer should show for it.
struct Photo {
    std::wstring path;
    Capture expected;
};

std::string narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

bool writePhoto(Photo& photo, const std::wstring& path, const std::vector<uint8_t>& bytes) {
    photo.path = path;
    if (!writeFileBytes(path, bytes.data(), bytes.size())) return false;
    const LibraryDecode decoded = decodeWithLibrary(narrow(path));
    photo.expected = jpegCapture(decoded);
    return decoded.ok;
}

bool shows(const Ovela& ovela, const Photo& photo) {
    Capture shown;
    const bool same = waitForText(ovela.window, photo.path) && waitUntil([&] {
                          return captureClient(ovela.window, shown) && countDifferentPixels(shown, photo.expected) == 0;
                      });
    if (!same) saveBmp(shown, L"ovela-ahead-shown.bmp");
    return same;
}

// The JPEG grown to `size` bytes by an APP1 segment that holds no EXIF data.
std::vector<uint8_t> paddedTo(const std::vector<uint8_t>& jpeg, size_t size) {
    const size_t segmentHead = 4;  // marker and length
    return withApp1Segment(jpeg, std::vector<uint8_t>(size - jpeg.size() - segmentHead, 'p'));
}

// Gives `to` the last write time of `from`, as a tool that keeps a file's date does.
bool copyWriteTime(const std::wstring& from, const std::wstring& to) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE source = CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE target = CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES, share, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    const bool copied = source != INVALID_HANDLE_VALUE && target != INVALID_HANDLE_VALUE &&
                        GetFileTime(source, nullptr, nullptr, &written) &&
                        SetFileTime(target, nullptr, nullptr, &written);
    if (source != INVALID_HANDLE_VALUE) CloseHandle(source);
    if (target != INVALID_HANDLE_VALUE) CloseHandle(target);
    return copied;
}

// Size and last write time as a path shows them.
bool sizeAndDate(const std::wstring& path, uint64_t* size, uint64_t* written) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    *size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    *written = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

// Nobody holds the file open: an open that shares nothing succeeds.
bool nobodyReads(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::vector<HWND> jpegErrorBoxes(const Ovela& ovela) {
    return findWindows(ovela.process.processId, {L"#32770", L"JPEG Error"});
}

TEST(OvelaDecodeAhead, SteppingShowsEachPictureAlsoAfterItsFileChangedOrWentAway) {
    TempFolder folder;
    Photo a, b, c, d, cAgain;
    ASSERT_TRUE(writePhoto(a, folder.file(L"a.jpg"), makeJpeg({60, 40, JpegKind::colour420})));
    ASSERT_TRUE(writePhoto(b, folder.file(L"b.jpg"), makeJpeg({70, 44, JpegKind::grey})));
    ASSERT_TRUE(writePhoto(c, folder.file(L"c.jpg"), makeJpeg({80, 48, JpegKind::progressive})));
    ASSERT_TRUE(writePhoto(d, folder.file(L"d.jpg"), makeJpeg({90, 52, JpegKind::colour444})));
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, a.path));
    ASSERT_TRUE(shows(ovela, {L"Ovela", a.expected}));

    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    EXPECT_TRUE(shows(ovela, b));

    // c.jpg, decoded ahead or still being decoded, is replaced by another picture of another size.
    const std::wstring replacement = folder.file(L"c-new.jpg");
    ASSERT_TRUE(writePhoto(cAgain, replacement, makeJpeg({50, 66, JpegKind::colour420})));
    // Windows may refuse to replace a file while the viewer still reads it: until it is done.
    ASSERT_TRUE(
        waitUntil([&] { return MoveFileExW(replacement.c_str(), c.path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; }));
    cAgain.path = c.path;
    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    EXPECT_TRUE(shows(ovela, cAgain));

    // Stepping back: the picture decoded ahead to the right is not the one asked for.
    ASSERT_TRUE(postKey(ovela.window, VK_LEFT));
    EXPECT_TRUE(shows(ovela, b));
    ASSERT_TRUE(postKey(ovela.window, VK_LEFT));
    EXPECT_TRUE(shows(ovela, a));
    ASSERT_TRUE(postKey(ovela.window, VK_LEFT));  // wraps around to the last one
    EXPECT_TRUE(shows(ovela, d));

    // c.jpg is decoded ahead to the left now; once it is gone, the step changes nothing shown.
    ASSERT_TRUE(waitUntil([&] { return DeleteFileW(c.path.c_str()) != 0; }));
    // A file deleted while the viewer still reads it ahead goes once the viewer lets it go.
    ASSERT_TRUE(waitUntil([&] { return !fileExists(c.path); }));
    ASSERT_TRUE(postKey(ovela.window, VK_LEFT));
    ASSERT_TRUE(waitForPostedMessages(ovela.window));
    EXPECT_TRUE(shows(ovela, d));
    ASSERT_TRUE(postKey(ovela.window, VK_LEFT));
    EXPECT_TRUE(shows(ovela, b));
    EXPECT_TRUE(dialogsOf(ovela.process.processId, nullptr).size() == 1);  // no message box
}

// Saved as many editors save: a new file under a temporary name, the old date given to it, then
// renamed over the old one. Its size and date are the old ones; the picture is not.
TEST(OvelaDecodeAhead, APictureReplacedWithTheSameSizeAndDateAfterItWasDecodedAheadShowsAsItIsNow) {
    TempFolder folder;
    const std::vector<uint8_t> tall = makeJpeg({70, 90, JpegKind::colour420});
    const std::vector<uint8_t> across = makeJpeg({90, 70, JpegKind::colour420});
    const size_t size = std::max(tall.size(), across.size()) + 16;
    Photo a, b, saved;
    ASSERT_TRUE(writePhoto(a, folder.file(L"a.jpg"), makeJpeg({60, 40, JpegKind::colour420})));
    ASSERT_TRUE(writePhoto(b, folder.file(L"b.jpg"), paddedTo(tall, size)));
    ASSERT_TRUE(writePhoto(saved, folder.file(L"b.jpg.tmp"), paddedTo(across, size)));
    ASSERT_TRUE(copyWriteTime(b.path, saved.path));
    uint64_t sizeBefore = 0, dateBefore = 0;
    ASSERT_TRUE(sizeAndDate(b.path, &sizeBefore, &dateBefore));

    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, a.path));
    ASSERT_TRUE(shows(ovela, {L"Ovela", a.expected}));
    // b.jpg is being decoded ahead once the start-up is handled; wait until the decode lets it go.
    ASSERT_TRUE(waitForPostedMessages(ovela.window));
    ASSERT_TRUE(waitUntil([&] { return nobodyReads(b.path); }));

    ASSERT_TRUE(MoveFileExW(saved.path.c_str(), b.path.c_str(), MOVEFILE_REPLACE_EXISTING));
    uint64_t sizeAfter = 0, dateAfter = 0;
    ASSERT_TRUE(sizeAndDate(b.path, &sizeAfter, &dateAfter));
    ASSERT_EQ(sizeAfter, sizeBefore);
    ASSERT_EQ(dateAfter, dateBefore);
    saved.path = b.path;
    ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
    EXPECT_TRUE(shows(ovela, saved));
}

TEST(OvelaDecodeAhead, AWarningOfAPictureDecodedAheadShowsOnceEachTimeItIsSteppedTo) {
    TempFolder folder;
    Photo good, cut;
    ASSERT_TRUE(writePhoto(good, folder.file(L"a.jpg"), makeJpeg({64, 48, JpegKind::colour420})));
    const std::vector<uint8_t> whole = makeJpeg({80, 60, JpegKind::colour420});
    ASSERT_TRUE(writePhoto(cut, folder.file(L"b.jpg"),
                           std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2))));
    Ovela ovela;
    ASSERT_TRUE(startOvela(ovela, good.path));
    ASSERT_TRUE(waitForPostedMessages(ovela.window));
    EXPECT_TRUE(jpegErrorBoxes(ovela).empty());  // decoding b.jpg ahead shows nothing yet

    // Right to b.jpg, Right to a.jpg, then Left to b.jpg again: a box at each visit of b.jpg.
    for (UINT key : {VK_RIGHT, VK_LEFT}) {
        SCOPED_TRACE(key == VK_RIGHT ? "right" : "left");
        ASSERT_TRUE(postKey(ovela.window, key));
        HWND box = waitForDialog(ovela.process.processId, L"JPEG Error");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(messageBoxText(box), L"Premature end of JPEG file");
        ASSERT_TRUE(answerMessageBox(box, IDOK));
        EXPECT_TRUE(shows(ovela, cut));
        EXPECT_TRUE(jpegErrorBoxes(ovela).empty());
        if (key == VK_RIGHT) {
            ASSERT_TRUE(postKey(ovela.window, VK_RIGHT));
            EXPECT_TRUE(shows(ovela, good));
            EXPECT_TRUE(jpegErrorBoxes(ovela).empty());
        }
    }
}

}  // namespace
