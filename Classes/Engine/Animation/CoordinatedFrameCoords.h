#pragma once
// The coordinates reader of animation folders: keys are animation folder names and the
// coordinates file lies beside the frames ("coordsIpad.csv" on tablets, "coords.csv" elsewhere).
// One shared instance serves every coordinated animation and keeps each parsed file for the life
// of the process. Main thread only.
#include "Classes/Engine/Animation/SubAnimFrameCoords.h"

class CoordinatedFrameCoords : public SubAnimFrameCoords {
public:
    CoordinatedFrameCoords();
    static CoordinatedFrameCoords& sharedCoords();
    // Tests: the next sharedCoords() builds a new instance (for a new animations folder).
    static void resetSharedForTests();
    std::optional<RectCoord> getCoordsForAnimWithFrameIndex(const std::string& folderName, int index) {
        return getCoordsForSubAnimKeyWithFrameIndex(folderName, index);
    }
};
