// The Windows side of decoding the next picture ahead: the slot's platform operations and the
// viewer's state handed to its policy.
#include "win32_decode_ahead.h"

#include "win32_decode_picture.h"
#include "win32_viewer.h"

DecodeAhead platformDecodeAhead() {
    DecodeAhead ahead;
    ahead.decode = decodePictureFile;
    ahead.stampOf = stampOfPictureFile;
    return ahead;
}

#ifndef VIEWER_NO_DECODE_AHEAD
namespace {

// The next key-down in the queue is an arrow key that steps through the folder, as the message
// loop will take it. Peeking hands over messages sent to the window meanwhile, as the loop would;
// the viewer's state is settled here.
bool stepKeyWaiting() {
    MSG next{};
    if (!PeekMessageW(&next, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return false;
    StepDirection direction;
    return folderStepForKey(viewerState.folderList, next.wParam == VK_RIGHT, next.wParam == VK_LEFT, &direction);
}

}  // namespace
#endif

void continueDecodingAhead() {
#ifndef VIEWER_NO_DECODE_AHEAD
    continueDecodingAhead(viewerState.decodeAhead, viewerState.currentPicture != nullptr, stepKeyWaiting(),
                          viewerState.folderList, viewerState.lastStep);
#else
    abandonDecodeAhead(viewerState.decodeAhead);
#endif
}
