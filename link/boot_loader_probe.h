#pragma once
#include "link/boot_loader.h"

#include <vector>

// What tests and fuzz targets see of a transport beyond its contract: the frame
// it would write, its attempts and receive count, and a reply fed straight in.
// Nothing in the program includes this.
class BootLoaderProbe {
public:
    explicit BootLoaderProbe(CBootLoader& boot) : boot_(boot) {}

    std::vector<std::uint8_t> frame() const
    {
        return {boot_.TransmitBuffer.data(), boot_.TransmitBuffer.data() + boot_.TransmitLength};
    }
    std::uint16_t attemptsLeft() const { return boot_.AttemptsLeft; }
    bool waitingForReply() const { return boot_.State == CBootLoader::TransmitState::Waiting; }
    std::uint16_t receiveCount() const { return boot_.Receiver.count(); }
    // As if these bytes had come in one read, then their reply dispatched.
    void feedReply(const std::uint8_t* bytes, std::size_t count)
    {
        boot_.FeedReceiver(bytes, count);
        boot_.DispatchReply();
    }

private:
    CBootLoader& boot_;
};
