#pragma once
// Counts the network operations in progress and shows the platform's network-activity indicator
// exactly while the count is above zero. Class operations only; safe on any thread.
class Y4NetworkActivityIndicator {
public:
    static void on();
    static void off(); // never below zero
    // Count back to zero and the indicator hidden.
    static void init();
    static int count();
};
