/*
 * Keeps no selection rules of its own: each operation passes to the movie player's picker, so a
 * change there acts here too, and pick adds only the main screen's size, read afresh at each call.
 */
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTMediaFilePicker.h"

#include "Platform/UI/Screen.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTMediaFilePicker.h"

// The same walk as the movie player's pick, towards the screen's area.
std::optional<Y4QXVASTMediaFile> Y4QXVASTMediaFilePicker::pick(const std::vector<Y4QXVASTMediaFile>& mediaFiles) {
    const pf::Rect bounds = pf::Screen::main().bounds();
    return Y4VASTMediaFilePicker::pickForSize(mediaFiles, bounds.size.width, bounds.size.height);
}

int Y4QXVASTMediaFilePicker::networkType() {
    return Y4VASTMediaFilePicker::networkType();
}

bool Y4QXVASTMediaFilePicker::isMIMETypeCompatible(const Y4QXVASTMediaFile& file) {
    return Y4VASTMediaFilePicker::isMIMETypeCompatible(file);
}
