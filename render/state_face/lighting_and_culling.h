// The two render states the scene needs, set after creating the device and
// again after every Reset, which restores the defaults.
#pragma once

void turnOffLightingAndCulling();
