// The decode-ahead slot with a fake decoder on real background threads and fake file stamps.
#include "decode_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "wide_test_text.h"

namespace {

// What the fake decoder does and saw. Set up before a decode starts; the decoder thread only
// reads the plan and writes the counters.
struct FakeFiles {
    std::mutex lock;
    std::map<WideText, FileStamp> stamps;  // a missing path: the file is gone
    std::atomic<int> decodes{0};
    std::atomic<int> cancelsSeen{0};
    std::atomic<bool> holdUntilCancelled{false};  // the decode runs until told to stop
    std::atomic<int> slowSteps{0};                // steps of 1 ms before a decode finishes
    std::atomic<bool> failWithMessages{false};
    std::atomic<int> finished{0};                 // decodes that ran to their end
};

FakeFiles* files = nullptr;

bool fakeStamp(const WideText& path, FileStamp* stamp) {
    std::lock_guard<std::mutex> guard(files->lock);
    const auto found = files->stamps.find(path);
    if (found == files->stamps.end()) return false;
    *stamp = found->second;
    return true;
}

// Decodes a picture whose width tells which file it was.
void decodeFakePicture(AheadPicture& picture, const std::atomic<bool>& cancel) {
    FileStamp stamp;
    if (!fakeStamp(picture.path, &stamp)) return;
    picture.read = true;
    picture.stamp = stamp;
    for (int step = 0; files->holdUntilCancelled || step < files->slowSteps; ++step) {
        if (cancel.load()) {
            ++files->cancelsSeen;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (files->failWithMessages) {
        keepDecoderMessage(picture, DecoderMessageKind::warning, "Premature end of JPEG file");
        keepDecoderMessage(picture, DecoderMessageKind::fatalError, "Bogus marker length");
    } else {
        picture.image.width = int32_t(picture.path.size());
        picture.image.height = 1;
        picture.image.pixels.assign(1 << 20, 7);  // large enough that a leak shows
        picture.decoded = true;
    }
}

void fakeDecode(AheadPicture& picture, const std::atomic<bool>& cancel) {
    ++files->decodes;
    decodeFakePicture(picture, cancel);
    ++files->finished;
}

// Waits (bounded) until `count` decodes have run to their end.
bool finishedDecodes(const FakeFiles& fake, int count) {
    for (int waited = 0; waited < 10000; ++waited) {
        if (fake.finished >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class DecodeAheadSlot : public testing::Test {
protected:
    void SetUp() override {
        files = &fake;
        ahead.decode = fakeDecode;
        ahead.stampOf = fakeStamp;
        fake.stamps[wide("a.jpg")] = {100, 1};
        fake.stamps[wide("bb.jpg")] = {200, 2};
    }
    void TearDown() override {
        abandonDecodeAhead(ahead);
        files = nullptr;
    }
    FakeFiles fake;
    DecodeAhead ahead;
};

TEST_F(DecodeAheadSlot, HandsOverThePictureAskedForOnlyWhileItsFileIsUnchanged) {
    struct Case {
        const char* name;
        const char* asked;
        void (*meanwhile)(FakeFiles&);  // after the decode, before it is asked for
        bool taken;
    };
    const Case cases[] = {
        {"the same file", "bb.jpg", [](FakeFiles&) {}, true},
        {"another file", "a.jpg", [](FakeFiles&) {}, false},
        {"written anew, same size", "bb.jpg", [](FakeFiles& f) { f.stamps[wide("bb.jpg")].writeTime = 3; }, false},
        {"same time, another size", "bb.jpg", [](FakeFiles& f) { f.stamps[wide("bb.jpg")].size = 201; }, false},
        {"gone", "bb.jpg", [](FakeFiles& f) { f.stamps.erase(wide("bb.jpg")); }, false},
    };
    int decodes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.stamps[wide("bb.jpg")] = {200, 2};
        ASSERT_TRUE(startDecodeAhead(ahead, wide("bb.jpg")));
        ASSERT_TRUE(finishedDecodes(fake, ++decodes));
        {
            std::lock_guard<std::mutex> guard(fake.lock);
            c.meanwhile(fake);
        }
        AheadPicture picture;
        EXPECT_EQ(takeDecodedAhead(ahead, wide(c.asked), picture), c.taken);
        EXPECT_EQ(ahead.job, nullptr);  // nothing stays decoded ahead either way
        if (c.taken) {
            EXPECT_TRUE(picture.decoded);
            EXPECT_EQ(picture.path, wide("bb.jpg"));
            EXPECT_EQ(picture.image.width, 6);
        }
        // Handed over once only.
        AheadPicture again;
        EXPECT_FALSE(takeDecodedAhead(ahead, wide(c.asked), again));
    }
}

TEST_F(DecodeAheadSlot, AFileThatCouldNotBeReadIsReadAgainByTheCaller) {
    ASSERT_TRUE(startDecodeAhead(ahead, wide("missing.jpg")));
    ASSERT_TRUE(finishedDecodes(fake, 1));
    {
        std::lock_guard<std::mutex> guard(fake.lock);
        fake.stamps[wide("missing.jpg")] = {5, 5};  // it appears after the background thread missed it
    }
    AheadPicture picture;
    EXPECT_FALSE(takeDecodedAhead(ahead, wide("missing.jpg"), picture));
}

TEST_F(DecodeAheadSlot, ADecodeStillOnThePictureAskedForIsWaitedForNotAbandoned) {
    fake.slowSteps = 50;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    AheadPicture picture;
    ASSERT_TRUE(takeDecodedAhead(ahead, wide("a.jpg"), picture));
    EXPECT_TRUE(picture.decoded);
    EXPECT_EQ(fake.cancelsSeen, 0);
}

TEST_F(DecodeAheadSlot, SteppingElsewhereAbandonsTheRunningDecodeAndItStops) {
    fake.holdUntilCancelled = true;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    AheadPicture picture;
    EXPECT_FALSE(takeDecodedAhead(ahead, wide("bb.jpg"), picture));  // returns only once it stopped
    EXPECT_EQ(fake.cancelsSeen, 1);
    EXPECT_EQ(ahead.job, nullptr);
}

TEST_F(DecodeAheadSlot, StartingAnotherPictureAbandonsTheFirstAndTheSameOneIsNotStartedTwice) {
    fake.holdUntilCancelled = true;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    ASSERT_TRUE(startDecodeAhead(ahead, wide("bb.jpg")));
    EXPECT_EQ(fake.cancelsSeen, 1);
    fake.holdUntilCancelled = false;
    AheadPicture picture;
    ASSERT_TRUE(takeDecodedAhead(ahead, wide("bb.jpg"), picture));
    EXPECT_EQ(picture.image.width, 6);
    EXPECT_EQ(fake.decodes, 2);
}

TEST_F(DecodeAheadSlot, AbandoningAtExitEndsARunningDecode) {
    fake.holdUntilCancelled = true;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    abandonDecodeAhead(ahead);
    EXPECT_EQ(fake.cancelsSeen, 1);
    EXPECT_EQ(ahead.job, nullptr);
    abandonDecodeAhead(ahead);  // nothing left to abandon
}

TEST_F(DecodeAheadSlot, AFailedDecodeHandsOverItsMessagesInOrder) {
    fake.failWithMessages = true;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    AheadPicture picture;
    ASSERT_TRUE(takeDecodedAhead(ahead, wide("a.jpg"), picture));
    EXPECT_FALSE(picture.decoded);
    ASSERT_EQ(picture.messageCount, 2u);
    EXPECT_EQ(picture.messages[0].kind, DecoderMessageKind::warning);
    EXPECT_STREQ(picture.messages[0].text, "Premature end of JPEG file");
    EXPECT_EQ(picture.messages[1].kind, DecoderMessageKind::fatalError);
    EXPECT_STREQ(picture.messages[1].text, "Bogus marker length");
}

TEST(DecoderMessages, AreCutToTheirRoomAndTheRoomIsNeverExceeded) {
    AheadPicture picture;
    const std::string longText(decoderMessageLength + 50, 'x');
    keepDecoderMessage(picture, DecoderMessageKind::fatalError, longText.c_str());
    EXPECT_EQ(std::string(picture.messages[0].text), longText.substr(0, decoderMessageLength - 1));
    for (int i = 0; i < 10; ++i) keepDecoderMessage(picture, DecoderMessageKind::warning, "w");
    EXPECT_EQ(picture.messageCount, std::size(picture.messages));
    keepDecoderMessage(picture, DecoderMessageKind::outOfMemory, nullptr);
    EXPECT_EQ(picture.messageCount, std::size(picture.messages));
}

FolderList listOf(std::initializer_list<const char*> names, size_t current) {
    FolderList list;
    for (const char* name : names) list.entries.push_back(wide(std::string("D:\\p\\") + name));
    list.current = current;
    return list;
}

TEST(AheadPath, IsTheNextJpegOrGifInTheDirectionLastStepped) {
    struct Case {
        const char* name;
        FolderList list;
        StepDirection direction;
        const char* expected;  // null: nothing to decode ahead
    };
    const Case cases[] = {
        {"right", listOf({"a.jpg", "b.GIF", "c.jpeg"}, 0), StepDirection::Forward, "D:\\p\\b.GIF"},
        {"left", listOf({"a.jpg", "b.GIF", "c.jpeg"}, 1), StepDirection::Back, "D:\\p\\a.jpg"},
        {"right wraps", listOf({"a.jpg", "b.GIF", "c.jpeg"}, 2), StepDirection::Forward, "D:\\p\\a.jpg"},
        {"left wraps", listOf({"a.jpg", "b.GIF", "c.jpeg"}, 0), StepDirection::Back, "D:\\p\\c.jpeg"},
        {"from past the end, right", listOf({"a.jpg", "b.gif"}, 2), StepDirection::Forward, "D:\\p\\a.jpg"},
        {"from past the end, left", listOf({"a.jpg", "b.gif"}, 2), StepDirection::Back, "D:\\p\\b.gif"},
        {"a BMP is read by the platform", listOf({"a.jpg", "b.bmp"}, 0), StepDirection::Forward, nullptr},
        {"one picture", listOf({"a.jpg"}, 0), StepDirection::Forward, nullptr},
        {"no pictures", listOf({}, 0), StepDirection::Forward, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aheadPath(c.list, c.direction), c.expected ? wide(c.expected) : WideText());
    }
}

}  // namespace
