#include <gtest/gtest.h>

#include "picture_path.h"
#include "wide_test_text.h"

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(PictureArgument, TakesTheRestOfTheCommandLineAsOnePath) {
    const TextCase cases[] = {
        {"ovela.exe", ""},
        {"ovela.exe C:\\a.bmp", "C:\\a.bmp"},
        {"\"C:\\Program Files\\ovela.exe\" \"D:\\pics\\a.jpg\"", "\"D:\\pics\\a.jpg\""},
        {"\"C:\\Program Files\\ovela.exe\"D:\\a.jpg", "D:\\a.jpg"},
        {"ovela.exe D:\\my pics\\a.jpg", "D:\\my pics\\a.jpg"},
        {"ovela.exe  \t\r\n x.gif", "x.gif"},
        {"ovela.exe a.jpg b.jpg", "a.jpg b.jpg"},
        {"ovela.exe a.jpg  ", "a.jpg  "},
        {"\"C:\\unterminated quote a.jpg", ""},
        {"", ""},
        {"\"C:\\Программы\\ovela.exe\" \"D:\\фото 日本\\b_日本語.gif\"", "\"D:\\фото 日本\\b_日本語.gif\""},
        {"ovela.exe D:\\Ωμέγα\\😀.bmp", "D:\\Ωμέγα\\😀.bmp"},
        {"\"C:\\😀\\ovela.exe\"😀.jpg", "😀.jpg"},
        {"😀ovela😀.exe \t😀.gif", "😀.gif"},
    };
    for (const TextCase& test : cases) EXPECT_EQ(utf8(pictureArgument(wide(test.input))), test.expected) << test.input;
}

TEST(NormalizePicturePath, RemovesOneQuoteAtEachEnd) {
    const TextCase cases[] = {
        {"\"D:\\pics\\a.jpg\"", "D:\\pics\\a.jpg"},
        {"\"a.jpg", "a.jpg"},
        {"a.jpg\"", "a.jpg"},
        {"a.jpg", "a.jpg"},
        {"\"\"x\"\"", "\"x\""},
        {"\"\"", ""},
        {"\"", ""},
        {"", ""},
        {"D:\\my pics\\a.jpg", "D:\\my pics\\a.jpg"},
        {"\"D:\\фото\\😀.jpg\"", "D:\\фото\\😀.jpg"},
        {"\"😀\"", "😀"},
    };
    for (const TextCase& test : cases)
        EXPECT_EQ(utf8(normalizePicturePath(wide(test.input))), test.expected) << test.input;
}

TEST(PictureExtension, IsTheTextBehindTheLastFullStop) {
    const TextCase cases[] = {
        {"D:\\pics\\PHOTO.JPG", "JPG"},
        {"x.tar.gz", "gz"},
        {"README", ""},
        {".bmp", ""},
        {"a.", ""},
        {"D:\\my.pics\\readme", "pics\\readme"},
        {"", ""},
        {"ab.c", "c"},
        {"D:\\日本.d\\b_日本語.gif", "gif"},
        {"Ωμέγα.JPG", "JPG"},
        {"D:\\фото\\a.😀", "😀"},
        {"D:\\日本.😀\\readme", "😀\\readme"},
        {"😀.", ""},
        {".😀", ""},
    };
    for (const TextCase& test : cases) EXPECT_EQ(utf8(pictureExtension(wide(test.input))), test.expected) << test.input;
}

TEST(PictureKind, FollowsTheExtensionIgnoringCase) {
    const struct {
        const char* path;
        PictureKind kind;
    } cases[] = {
        {"PHOTO.JPG", PictureKind::Jpeg},
        {"photo.Jpeg", PictureKind::Jpeg},
        {"a.gif", PictureKind::Gif},
        {"a.GIF", PictureKind::Gif},
        {"C:\\x\\a.bMp", PictureKind::Bmp},
        {"photo.jpe", PictureKind::None},
        {"photo.png", PictureKind::None},
        {"README", PictureKind::None},
        {"D:\\my.jpg\\readme", PictureKind::None},
        {"a.jpgx", PictureKind::None},
        {"D:\\фото\\КАРТИНКА.JPG", PictureKind::Jpeg},
        {"日本.GIF", PictureKind::Gif},
        {"a.ｇｉｆ", PictureKind::None},
        {"Ω.ΒΜΡ", PictureKind::None},
        {"😀.bmp", PictureKind::Bmp},
    };
    for (const auto& test : cases) EXPECT_EQ(pictureKindOf(pictureExtension(wide(test.path))), test.kind) << test.path;
}

TEST(CompareIgnoringCase, OrdersLikeTheLibraryComparison) {
    const struct {
        const char* left;
        const char* right;
        int sign;
    } cases[] = {
        {"a.jpg", "B.GIF", -1},
        {"b.GIF", "D.bmp", -1},
        {"IMG10.jpg", "img2.jpg", -1},
        {"a.jpg", "a1.jpg", -1},
        {"ABC", "abc", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"_", "a", -1},
        {"_", "A", -1},
        {"é", "z", 1},
        {"", "", 0},
        // Only A to Z change case; everything else compares by UTF-16 code unit, so a character
        // outside the Basic Multilingual Plane (its high surrogate) sorts before U+E000..U+FFFF.
        {"Ж", "ж", -1},
        {"Ωmega", "ωMEGA", -1},
        {"A日本", "a日本", 0},
        {"日本", "日本語", -1},
        {"😀", "Ａ", -1},
        {"я", "😀", -1},
        {"😀a", "😀B", -1},
        {"😀", "😀", 0},
    };
    for (const auto& test : cases) {
        const int result = compareIgnoringCase(wide(test.left), wide(test.right));
        EXPECT_EQ((result > 0) - (result < 0), test.sign) << test.left << " vs " << test.right;
    }
}

}  // namespace
