// The decode-ahead slot with a fake decoder on real background threads and fake file stamps.
#include "decode_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
    std::atomic<bool> runOutOfMemory{false};
    std::atomic<bool> blockInRead{false};  // the decode blocks in a read until the read is cancelled
    std::atomic<bool> inRead{false};
    std::atomic<bool> readCancelled{false};
    std::atomic<bool> flagSetWhenReadGaveUp{false};
    std::atomic<int> finished{0};  // decodes that ran to their end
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
void decodeFakePicture(DecodedPicture& picture, const std::atomic<bool>& cancel) {
    FileStamp stamp;
    if (!fakeStamp(picture.path, &stamp)) return;
    picture.stamped = true;
    picture.stamp = stamp;
    if (files->blockInRead) {
        // A read on a slow share: the cancel flag is not looked at until the read returns.
        files->inRead = true;
        for (int waited = 0; !files->readCancelled && waited < 5000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        files->flagSetWhenReadGaveUp = cancel.load();
    }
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
    } else if (files->runOutOfMemory) {
        keepDecoderMessage(picture, DecoderMessageKind::outOfMemory, "");
        picture.outOfMemory = true;
    } else {
        picture.image.width = int32_t(picture.path.size());
        picture.image.height = 1;
        picture.image.pixels.assign(1 << 20, 7);  // large enough that a leak shows
        picture.decoded = true;
    }
}

void fakeCancelRead(WorkerThread*) { files->readCancelled = true; }

void fakeDecode(DecodedPicture& picture, const std::atomic<bool>& cancel) {
    ++files->decodes;
    decodeFakePicture(picture, cancel);
    ++files->finished;
}

// Waits (bounded) until `done` holds.
bool waitFor(const std::function<bool()>& done) {
    for (int waited = 0; waited < 10000; ++waited) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Waits (bounded) until `count` decodes have run to their end.
bool finishedDecodes(const FakeFiles& fake, int count) {
    return waitFor([&] { return fake.finished >= count; });
}

FileStamp stampOf(uint64_t index, uint64_t size, uint64_t writeTime) {
    FileStamp stamp;
    stamp.volume = 7;
    stamp.index = index;
    stamp.size = size;
    stamp.writeTime = writeTime;
    stamp.changeTime = writeTime;
    return stamp;
}

class DecodeAheadSlot : public testing::Test {
protected:
    void SetUp() override {
        files = &fake;
        ahead.decode = fakeDecode;
        ahead.stampOf = fakeStamp;
        ahead.cancelBlockedRead = fakeCancelRead;
        fake.stamps[wide("a.jpg")] = stampOf(1, 100, 1);
        fake.stamps[wide("bb.jpg")] = stampOf(2, 200, 2);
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
        {"replaced through a rename, same size and dates", "bb.jpg",
         [](FakeFiles& f) { f.stamps[wide("bb.jpg")].index = 9; }, false},
        {"the same name on another volume", "bb.jpg", [](FakeFiles& f) { f.stamps[wide("bb.jpg")].volume = 8; }, false},
        {"rewritten in place, size and write time kept", "bb.jpg",
         [](FakeFiles& f) { f.stamps[wide("bb.jpg")].changeTime = 5; }, false},
        {"gone", "bb.jpg", [](FakeFiles& f) { f.stamps.erase(wide("bb.jpg")); }, false},
    };
    int decodes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.stamps[wide("bb.jpg")] = stampOf(2, 200, 2);
        ASSERT_TRUE(startDecodeAhead(ahead, wide("bb.jpg")));
        ASSERT_TRUE(finishedDecodes(fake, ++decodes));
        {
            std::lock_guard<std::mutex> guard(fake.lock);
            c.meanwhile(fake);
        }
        DecodedPicture picture;
        EXPECT_EQ(takeDecodedAhead(ahead, wide(c.asked), picture), c.taken);
        EXPECT_EQ(ahead.job, nullptr);  // nothing stays decoded ahead either way
        if (c.taken) {
            EXPECT_TRUE(picture.decoded);
            EXPECT_EQ(picture.path, wide("bb.jpg"));
            EXPECT_EQ(picture.image.width, 6);
        }
        // Handed over once only.
        DecodedPicture again;
        EXPECT_FALSE(takeDecodedAhead(ahead, wide(c.asked), again));
    }
}

TEST_F(DecodeAheadSlot, AFileThatCouldNotBeReadIsReadAgainByTheCaller) {
    ASSERT_TRUE(startDecodeAhead(ahead, wide("missing.jpg")));
    ASSERT_TRUE(finishedDecodes(fake, 1));
    {
        std::lock_guard<std::mutex> guard(fake.lock);
        fake.stamps[wide("missing.jpg")] = stampOf(5, 5, 5);  // it appears after the background thread missed it
    }
    DecodedPicture picture;
    EXPECT_FALSE(takeDecodedAhead(ahead, wide("missing.jpg"), picture));
}

TEST_F(DecodeAheadSlot, ADecodeStillOnThePictureAskedForIsWaitedForNotAbandoned) {
    fake.slowSteps = 50;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    DecodedPicture picture;
    ASSERT_TRUE(takeDecodedAhead(ahead, wide("a.jpg"), picture));
    EXPECT_TRUE(picture.decoded);
    EXPECT_EQ(fake.cancelsSeen, 0);
}

TEST_F(DecodeAheadSlot, SteppingElsewhereAbandonsTheRunningDecodeAndItStops) {
    fake.holdUntilCancelled = true;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    DecodedPicture picture;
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
    DecodedPicture picture;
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
    DecodedPicture picture;
    ASSERT_TRUE(takeDecodedAhead(ahead, wide("a.jpg"), picture));
    EXPECT_FALSE(picture.decoded);
    ASSERT_EQ(picture.messageCount, 2u);
    EXPECT_EQ(picture.messages[0].kind, DecoderMessageKind::warning);
    EXPECT_STREQ(picture.messages[0].text, "Premature end of JPEG file");
    EXPECT_EQ(picture.messages[1].kind, DecoderMessageKind::fatalError);
    EXPECT_STREQ(picture.messages[1].text, "Bogus marker length");
}

// The shown picture still held its memory while the next one was decoded ahead: the step decodes
// it again once the shown picture is let go.
TEST_F(DecodeAheadSlot, ADecodeThatRanOutOfMemoryIsNotHandedOver) {
    fake.runOutOfMemory = true;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    ASSERT_TRUE(finishedDecodes(fake, 1));
    DecodedPicture picture;
    EXPECT_FALSE(takeDecodedAhead(ahead, wide("a.jpg"), picture));
    EXPECT_EQ(picture.messageCount, 0u);  // its box comes from the decode that follows, if at all
    EXPECT_EQ(ahead.job, nullptr);
}

TEST_F(DecodeAheadSlot, AbandoningCancelsAReadTheDecodeIsBlockedInOnceItIsToldToStop) {
    fake.blockInRead = true;
    fake.holdUntilCancelled = true;
    ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
    ASSERT_TRUE(waitFor([&] { return fake.inRead.load(); }));
    abandonDecodeAhead(ahead);
    EXPECT_TRUE(fake.readCancelled);
    EXPECT_TRUE(fake.flagSetWhenReadGaveUp);  // so the decode stops right after the read
    EXPECT_EQ(fake.cancelsSeen, 1);
    EXPECT_EQ(ahead.job, nullptr);
}

FolderList listOf(std::initializer_list<const char*> names, size_t current);

TEST_F(DecodeAheadSlot, ContinuingDecodesTheNextPictureOnlyWhileAPictureIsShownAndNoStepWaits) {
    for (const char* name : {"a.jpg", "b.jpg", "c.bmp"})
        fake.stamps[wide(std::string("D:\\p\\") + name)] = stampOf(3, 3, 3);
    struct Case {
        const char* name;
        bool pictureShown;
        bool stepWaiting;
        FolderList list;
        StepDirection lastStep;
        const char* decoding;  // null: nothing stays decoded ahead
    };
    const Case cases[] = {
        {"shown, forward", true, false, listOf({"a.jpg", "b.jpg", "c.bmp"}, 0), StepDirection::Forward,
         "D:\\p\\b.jpg"},
        {"shown, back", true, false, listOf({"a.jpg", "b.jpg", "c.bmp"}, 0), StepDirection::Back, nullptr},
        {"shown, back from the second", true, false, listOf({"a.jpg", "b.jpg", "c.bmp"}, 1), StepDirection::Back,
         "D:\\p\\a.jpg"},
        {"no picture shown", false, false, listOf({"a.jpg", "b.jpg", "c.bmp"}, 0), StepDirection::Forward, nullptr},
        {"one picture only", true, false, listOf({"a.jpg"}, 0), StepDirection::Forward, nullptr},
        // A held key: the next step is already queued and would wait for the decode at once.
        {"shown, a step waiting", true, true, listOf({"a.jpg", "b.jpg", "c.bmp"}, 0), StepDirection::Forward,
         nullptr},
        {"shown back from the second, a step waiting", true, true, listOf({"a.jpg", "b.jpg", "c.bmp"}, 1),
         StepDirection::Back, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever ran before is let go when nothing is to be decoded ahead.
        fake.holdUntilCancelled = true;
        const int decodesBefore = fake.decodes;
        ASSERT_TRUE(startDecodeAhead(ahead, wide("a.jpg")));
        continueDecodingAhead(ahead, c.pictureShown, c.stepWaiting, c.list, c.lastStep);
        fake.holdUntilCancelled = false;
        if (c.decoding == nullptr) {
            EXPECT_EQ(ahead.job, nullptr);
            // Nor was another one started and abandoned (an abandoned thread has ended by now).
            EXPECT_EQ(fake.decodes, decodesBefore + 1);
            continue;
        }
        DecodedPicture picture;
        EXPECT_TRUE(takeDecodedAhead(ahead, wide(c.decoding), picture));
        EXPECT_EQ(picture.path, wide(c.decoding));
    }
}

TEST(DecoderMessages, AreCutToTheirRoomAndTheRoomIsNeverExceeded) {
    DecodedPicture picture;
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
