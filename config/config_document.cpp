/*
 * Holds the image being edited, the image last stored and a linear history of whole-image steps.
 * Each edit copies the image before changing it, and record() drops any redone steps, caps the
 * history and hands the change to announce(). undo() and redo() move done_ and show a step's
 * before or after image. announce() tells the one listener the narrowest kind of change it can
 * prove.
 */
#include "config/config_document.h"

#include <algorithm>
#include <utility>

namespace {
// The same devices, as the device table and the matrix's names show them: their
// entries alike but for the MIDI In and Out masks, which hold routes.
bool sameDevices(const ConfigImage& a, const ConfigImage& b)
{
    // Byte by byte per slot, skipping only the two mask bytes. Any other difference means the
    // devices themselves changed.
    for (std::size_t slot = 0; slot < kDeviceSlots; ++slot) {
        const std::uint8_t* x = a.rawBytes() + slot * kDeviceEntrySize;
        const std::uint8_t* y = b.rawBytes() + slot * kDeviceEntrySize;
        for (std::size_t i = 0; i < kDeviceEntrySize; ++i)
            if (x[i] != y[i] && i != DeviceField::kMidiOutMask && i != DeviceField::kMidiInMask)
                return false;
    }
    return true;
}
} // namespace

void ConfigDocument::load(const ConfigImage& image)
{
    image_ = image;
    stored_ = image;
    steps_.clear();
    done_ = 0;
    if (listener_) {
        // A default ImageChange is Devices, so the listener redraws everything.
        listener_->imageChanged({});
        listener_->historyChanged();
    }
}

bool ConfigDocument::toggle(const Route& route, EditDescription what)
{
    const ConfigImage before = image_;
    if (!image_.toggle(route))
        return false;
    record(before, std::move(what), route);
    return true;
}

void ConfigDocument::removeDevice(int slot, EditDescription what)
{
    const ConfigImage before = image_;
    image_.removeDevice(slot);
    // Removing from an empty slot leaves the image unchanged, and then nothing is recorded.
    if (image_ != before)
        record(before, std::move(what));
}

void ConfigDocument::replace(const ConfigImage& image, EditDescription what)
{
    if (image == image_)
        return;
    const ConfigImage before = image_;
    image_ = image;
    record(before, std::move(what));
}

void ConfigDocument::replaceStored(const ConfigImage& image, EditDescription what)
{
    // The same image needs no step, only the stored mark moved.
    if (image == image_) {
        markStored();
        return;
    }
    // Stored before the edit is announced, so its one announcement already says "not modified".
    stored_ = image;
    replace(image, std::move(what));
}

void ConfigDocument::markStored()
{
    const bool was = modified();
    stored_ = image_;
    if (was && listener_)
        listener_->historyChanged();
}

void ConfigDocument::record(const ConfigImage& before, EditDescription what, std::optional<Route> route)
{
    // A new edit after undo discards every step past done_, so redo is no longer possible.
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    // At 1000 steps the oldest goes first, and the push below brings the count back to 1000.
    if (steps_.size() == kHistoryLimit)
        steps_.erase(steps_.begin());
    steps_.push_back({before, image_, std::move(what), route});
    done_ = steps_.size();
    announce(before, route);
}

void ConfigDocument::undo()
{
    if (!canUndo())
        return;
    // After the decrement, steps_[done_] is the step being taken back, so its before image is
    // shown.
    --done_;
    show(steps_[done_].before, steps_[done_].route);
}

void ConfigDocument::redo()
{
    if (!canRedo())
        return;
    ++done_;
    show(steps_[done_ - 1].after, steps_[done_ - 1].route);
}

void ConfigDocument::show(const ConfigImage& image, std::optional<Route> route)
{
    const ConfigImage before = image_;
    image_ = image;
    announce(before, route);
}

void ConfigDocument::announce(const ConfigImage& before, std::optional<Route> route)
{
    if (!listener_)
        return;
    if (image_ != before) {
        ImageChange change;
        // Only toggles record a route, giving Route; other edits give Routes. When the devices
        // differ, the default Devices kind stays.
        if (sameDevices(before, image_)) {
            change.kind = route ? ImageChange::Kind::Route : ImageChange::Kind::Routes;
            if (route)
                change.route = *route;
        }
        listener_->imageChanged(change);
    }
    // Sent even when the image is unchanged, because done_ or the modified mark has moved.
    listener_->historyChanged();
}
