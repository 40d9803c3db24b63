#pragma once

#include <string>

#include "platform/framework/IPlugConstants.h"

// Which known host a host name belongs to: the lower-cased name is searched for each host's key word.
EHost LookUpHost(const std::string& hostName);
