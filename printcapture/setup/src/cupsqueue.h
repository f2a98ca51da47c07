// The fax printer's queues in CUPS, through IPP requests to the scheduler
// named by the client settings ($CUPS_SERVER, else the system's). Every
// request is bounded by a time-out; the scheduler is never restarted.
#pragma once

#include <string>

namespace bxprnsetup {

struct QueueSpec {
    std::string name, deviceUri, ppdPath, info, location;
    bool makeDefault = false;
};

// Creates or changes the queue (not shared, error policy abort-job,
// operation policy authenticated, enabled and accepting), and makes it the
// default when asked. False with the scheduler's message in error.
bool addQueue(const QueueSpec& spec, std::string& error);
// Deletes every queue whose make and model is `model` (case-blind); the
// number left undeleted, or -1 when the queues cannot be listed.
int deleteQueuesOfModel(const std::string& model, std::string& error);

}  // namespace bxprnsetup
