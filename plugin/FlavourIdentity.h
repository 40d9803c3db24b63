#pragma once

// Identity values that differ between the deliverables (empty where a deliverable has none).
const char* BundleIdentifier();
const char* AppGroupIdentifier();
