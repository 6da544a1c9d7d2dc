/*
 * Holds the record's key names in one ordered list that tests can share. The function builds the
 * list once and hands out the same one from then on, so callers read it through a const reference
 * and copy it if they need to change it. Position matters as much as spelling, because the order
 * is that of first writing.
 */
#pragma once

#include <string>
#include <vector>

namespace mirewind::test {

// The 33 keys under which a saved progress record's 34 entries live, in the order a save first
// writes them ("rank" is written twice but is one entry, where it was first written).
inline const std::vector<std::string>& RecordKeysInSaveOrder() {
    // Built on the first call and kept until the program ends; because the function is inline, all
    // translation units that include the header share this one vector. Each name stands once, so
    // the size is 33. Sorting the names, or putting "sensitivityX" ahead of "sensitivityY", would
    // break the order the list promises.
    static const std::vector<std::string> keys = {"clearedStageCount",
                                                  "totalCleared",
                                                  "grenadeCount",
                                                  "healthCount",
                                                  "sensitivityY",
                                                  "sensitivityX",
                                                  "inverseXisOn",
                                                  "inverseYisOn",
                                                  "showedReview",
                                                  "s_Version",
                                                  "coins",
                                                  "rank",
                                                  "consumablesKeys",
                                                  "consumablesValues",
                                                  "weaponLevelsKeys",
                                                  "weaponLevelsValues",
                                                  "characters",
                                                  "usedCharacter",
                                                  "characterAccessories",
                                                  "themes",
                                                  "usedTheme",
                                                  "weapons",
                                                  "usedWeapon",
                                                  "premium",
                                                  "highscores",
                                                  "missions",
                                                  "previousName",
                                                  "licenceAccepted",
                                                  "masterVolume",
                                                  "musicVolume",
                                                  "masterSFXVolume",
                                                  "ftueLevel",
                                                  "exp"};
    // The reference stays valid after the call, since the vector is static.
    return keys;
}

}  // namespace mirewind::test
