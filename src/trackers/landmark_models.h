// The landmark models: signs and signposts that stay held out to a fixed distance.
#pragma once
#include <stdint.h>

// A held landmark is released beyond this distance from the player, whatever the zone.
constexpr float landmarkReleaseDistance = 1200.0f;

// The members: three by hash, the rest by the name the game hashes. Each count is the list's own.
inline constexpr uint32_t landmarkNumericHashes[] = {0x8AA70458, 0x495A98E9, 0x1308875C};

inline constexpr const char* landmarkModelNames[] = {
    "p_bee_str_sign_7_2",
    "p_bee_val_prong",
    "p_bee_val_sign_2",
    "p_bee_val_sign_6",
    "p_bee_val_sign_7",
    "p_bee_var_sign_004",
    "p_bee_var_sign_08",
    "p_bee_var_sign_1",
    "p_bee_var_sign_2_new",
    "p_bra_01_cardell_sgn01x",
    "p_bra_cal_sgn_tress1a",
    "p_bra_cal_sgn_tress1b",
    "p_bra_cal_sgn_tress2a",
    "p_bra_cal_sgn_tress2b",
    "p_bra_cal_sgn_tress3a",
    "p_bra_cal_sgn_tress3b",
    "p_bra_cal_sgn_tress4a",
    "p_bra_cal_sgn_tress4b",
    "p_chalkboard01x",
    "p_chalksign01x",
    "p_chalksign02x",
    "p_chalksign03x",
    "p_chalksign04x",
    "p_chalksign05x",
    "p_chalksign06x",
    "p_cho_sign_01",
    "p_cho_sign_02x",
    "p_cho_sign_03x",
    "p_cho_sign_04",
    "p_cho_sign_05",
    "p_cho_sign_06",
    "p_cho_sign_08",
    "p_cho_sign_09",
    "p_dne_sca_mea_rd02",
    "p_gap_sign_01",
    "p_gap_sign_02",
    "p_gap_sign_03",
    "p_gap_sign_04",
    "p_gap_sign_05",
    "p_gap_sign_06",
    "p_gap_sign_07",
    "p_gap_sign_08",
    "p_gre_ogsign_3",
    "p_gre_ogsign_6",
    "p_gre_p_01_signpost_01x",
    "p_gre_p_01_signpost_02",
    "p_gre_p_01_signpost_03",
    "p_gre_p_01_signpost_04x",
    "p_gre_p_01_signpost_05x",
    "p_gre_p_01_signpost_06x",
    "p_gre_p_01_signpost_07x",
    "p_gre_p_01_signpost_08x",
    "p_han_sign_01x",
    "p_hea_sign_01",
    "p_hea_sign_02",
    "p_hea_sign_03",
    "p_hea_sign_04",
    "p_hea_sign_06",
    "p_hea_sign_07",
    "p_hea_sign_08",
    "p_hea_sign_09",
    "p_hea_sign_5x",
    "p_hea_sign_10",
    "p_hea_sign_11",
    "p_hea_sign_12",
    "p_hea_sign_13",
    "p_hea_sign_14",
    "p_hea_sign_15x",
    "p_hea_sign_16",
    "p_hea_sign_18x",
    "p_hea_sign_19",
    "p_hea_sign_20",
    "p_hea_sign_21",
    "p_hea_sign_22",
    "p_hea_sign_23",
    "p_hea_sign_24",
    "p_hea_sign_25",
    "p_hea_sign_26",
    "p_helpwanted01x",
    "p_helpwantedsign01x",
    "p_hen_sign_02",
    "p_hen_sign_03",
    "p_hen_sign_04",
    "p_hen_sign_05",
    "p_hen_sign_06",
    "p_hen_sign_07",
    "p_mailbox01x",
    "p_medicalchart02x",
    "p_rbo_sign_02",
    "p_rbo_sign_03",
    "p_rho_roadsign01x",
    "p_rho_roadsign02x",
    "p_roa_rd_sign_1",
    "p_roa_rd_sign_2",
    "p_roa_rd_sign_3",
    "p_roa_rd_sign_7",
    "p_roa_rd_sign_7a",
    "p_roa_rd_sign_9",
    "p_roa_rd_sign_10",
    "p_roa_rd_sign_11",
    "p_sca_lemoynebordersign",
    "p_sca_lemoyne_sign",
    "p_sca_mea_newaustin",
    "p_sca_mea_rd00",
    "p_sca_mea_rd010",
    "p_sca_mea_rd03",
    "p_sca_mea_rd04",
    "p_sca_mea_rd05",
    "p_sca_mea_rd056",
    "p_sca_mea_rd06",
    "p_sca_mea_rd07x",
    "p_sca_mea_rd08",
    "p_sca_mea_rd55x",
    "p_sca_mea_stables",
    "p_sca_sign",
    "p_sca_state_bridge",
    "p_sca_westelizabeth_sign",
    "p_sign01x",
    "p_swa_rd_02",
    "p_swa_rd_03",
    "p_swa_rd_04",
    "p_swa_rd_05",
    "p_swa_rd_06",
};
constexpr int landmarkNumericCount = sizeof landmarkNumericHashes / sizeof landmarkNumericHashes[0];
constexpr int landmarkNameCount = sizeof landmarkModelNames / sizeof landmarkModelNames[0];

// ---- the set, for lookup without asking the game ----
// Open addressing over twice as many slots as members, so a probe ends within a few steps.

constexpr int landmarkSlots = 256;
// One bit per bucket of a second hash, set for every member: most models that are no landmark are
// turned away by one load and a branch that goes the same way nearly every time, where a probe of
// the table would end after a varying number of steps.
constexpr uint32_t landmarkFilterBits = 4096;

// Empty at load; filled from the game's answers on the first landmark test. Touched by the object
// tracker's thread only, through the two functions below.
struct LandmarkSet {
    uint32_t keys[landmarkSlots];
    bool taken[landmarkSlots];
    bool built;
    uint64_t filter[landmarkFilterBits / 64];
};
extern LandmarkSet landmarkSet;

// Whether model is one of the landmarks. The first call asks the game for the hash of every
// name, once; every later call asks nothing. Call it on a script thread only: at load the
// game cannot answer.
bool isLandmarkModel(uint32_t model);

// Empties the set whole, as at load, so the next test asks the game again (tests start from a cold
// set).
void forgetLandmarkHashes();
