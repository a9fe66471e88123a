#pragma once
// The app's counted network-activity indicator: the promotion library's counter is the one
// implementation (the HTTP request class drives it), so the app's name is an alias of it. Class
// operations only: init() (count 0, indicator hidden), on(), off() (never below 0), count().
#include "Y4Marketing/Classes/Network/Y4NetworkActivityIndicator.h"

using NetworkActivityIndicator = Y4NetworkActivityIndicator;
