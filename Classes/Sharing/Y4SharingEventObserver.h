#pragma once
// What the sharing screen reports of the user's doings: the screen closed, the recording replayed,
// a destination chosen, and the end of each conversion, sign-in and publish. Every operation does
// nothing unless an observer answers it. Owned by the sharing screen; main thread.
#include <memory>

#include "Platform/Core/Error.h"

class Y4SharingFlow;

class Y4SharingEventObserver {
public:
    virtual ~Y4SharingEventObserver() = default;
    virtual void onSharingClose(unsigned /*shareType*/) {}
    virtual void onSharingPlayback(unsigned /*shareType*/) {}
    virtual void onFlowSelect(const Y4SharingFlow& /*flow*/) {}
    virtual void onConvertFinishForFlow(const Y4SharingFlow& /*flow*/) {}
    virtual void onConvertCancelForFlow(const Y4SharingFlow& /*flow*/) {}
    virtual void onConvertErrorForFlor(const Y4SharingFlow& /*flow*/) {}
    virtual void onAuthorizeFinishForFlow(const Y4SharingFlow& /*flow*/) {}
    virtual void onAuthorizeCancelForFlow(const Y4SharingFlow& /*flow*/) {}
    virtual void onAuthorizeErrorForFlow(const pf::Error& /*error*/, const Y4SharingFlow& /*flow*/) {}
    virtual void onPublishFinishForFlow(const Y4SharingFlow& /*flow*/) {}
    virtual void onPublishCancelForFlow(const Y4SharingFlow& /*flow*/) {}
    virtual void onPublishErrorForFlow(const pf::Error& /*error*/, const Y4SharingFlow& /*flow*/) {}
};
