#ifndef YRB_SIM_CU_SIM_CONTROL_CLIENT_H
#define YRB_SIM_CU_SIM_CONTROL_CLIENT_H

// The other end of the control channel, for scripts on the host that steer
// a running simulator (scripts/unit): each line goes out in turn and its
// reply is printed.

#include <string>
#include <vector>

namespace cusim
{

// 0 when every line was taken, 1 when one was refused (its reply goes to
// standard error and the lines after it are not sent), 2 when the
// simulator cannot be reached.
int Ask(const std::string& SocketPath, const std::vector<std::string>& Lines);

} // namespace cusim

#endif
