// Asking the maker's update server whether a newer version of the product exists.
#pragma once

// GETs the newest version from the update server and asks whether to download it when it is newer
// than this module's, or says that this one is the latest. Shows nothing when the server gives no
// answer. Blocks the calling thread until the server has answered.
void CheckForUpdate();
