#pragma once
// The online destinations (YouTube, Facebook through its client library or the system account,
// Twitter, Sina Weibo) as the factories name them. Shared objects; main thread.
#include "Classes/Sharing/Flows/Y4ComposerSharingFlows.h"
#include "Classes/Sharing/Flows/Y4FacebookIos6VideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4FacebookSharingFlows.h"
#include "Classes/Sharing/Flows/Y4YouTubeVideoSharingFlow.h"
