#pragma once
// The V2 wall's views under test: a phone, a fresh publisher and its offers model, and the wall
// bundle's images written as plain colour blocks.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace plumo::test {

class PlumoGameWallTestEnv : public PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        pf::Device::setProfile(pf::DeviceProfile::Phone);
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        // A wall shown by an earlier test of the process leaves its content ready: rows would animate.
        PlumoGameWallOfferVideo::setGameWallContentReady(false);
    }
    void TearDown() override {
        PlumoGameWallOfferVideo::setGameWallContentReady(false);
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        pf::Device::setProfile(pf::DeviceProfile::Tablet);
        PlumoTestEnv::TearDown();
    }
    // name: "plumo_btn_game" for "/gamewall/plumo_btn_game.png".
    static void writeWallImage(const std::string& name, int width, int height, pf::Color color) {
        const std::string dir = pf::joinPath(pf::Sandbox::bundlePath(), "PlumoGWResources.bundle/gamewall");
        pf::createDirectories(dir);
        ASSERT_TRUE(pf::Image::filled(width, height, color)->writePng(pf::joinPath(dir, name + ".png")));
    }
};

} // namespace plumo::test
