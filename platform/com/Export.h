#pragma once
// Marks a function exported by a plug-in (.drd, .xmq, .dvq) under its plain C name.
#define GEMRA_EXPORT extern "C" __attribute__((visibility("default")))
