/*
 * Turns the calls that arrive over the S2S bridge into one flat list of strings, so a test can
 * check their order, number and arguments with a single comparison.
 */
#pragma once
// A bridge delegate that records every call, by name and argument.
#include <optional>
#include <string>
#include <vector>

#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"

namespace corvo::test {

// The recorder does nothing beyond noting the call: close, for example, closes nothing. The short
// words are what tests compare with, so changing one means changing those tests too.
struct BridgeRecorder : Y4S2SInterfaceDelegate {
    std::vector<std::string> calls;
    void adDataReceived(const std::optional<std::string>& d) override {
        // Missing data is written as "data (nil)" and an empty string as "data " with nothing
        // after it, so the two can be told apart.
        calls.push_back("data " + d.value_or("(nil)"));
    }
    void adDataReceivedForStoring(const std::optional<std::string>& d) override {
        calls.push_back("store " + d.value_or("(nil)"));
    }
    void adFailed() override { calls.push_back("failed"); }
    void finished() override { calls.push_back("finished"); }
    void displayEndCardWidthHeight(const std::string& html, int w, int h) override {
        // Markup "<p>" at 320 by 480 is recorded as "endcard <p> 320x480".
        calls.push_back("endcard " + html + " " + std::to_string(w) + "x" + std::to_string(h));
    }
    void setClickUrl(const std::string& url) override { calls.push_back("clickUrl " + url); }
    void close() override { calls.push_back("close"); }
    void setCloseUponCompletion() override { calls.push_back("closeUponCompletion"); }
    void issueReward() override { calls.push_back("reward"); }
    void enableCloseButton() override { calls.push_back("enableClose"); }
    void enableClick() override { calls.push_back("enableClick"); }
    void enableReplayButton() override { calls.push_back("enableReplay"); }
    void disableReplayButton() override { calls.push_back("disableReplay"); }
    void enableMuteButton() override { calls.push_back("enableMute"); }
    void disableMuteButton() override { calls.push_back("disableMute"); }
};

} // namespace corvo::test
