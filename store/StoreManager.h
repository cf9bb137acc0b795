#pragma once
// Names of the shared persisted keys, and the coin wallet. Every wallet operation starts from the
// stored balance, so nothing can go stale.
#include <string>

class StoreManager {
public:
    static inline int Coins = 0;  // the balance as last read or written; a mirror only
    static inline std::string KEY_COINS = "STORECOINS";
    static inline std::string Total_Spins = "TotalSpins";
    static inline std::string Best_Spins = "BestSpins";
    static inline std::string Video_Coins = "VideoCoins";
    static inline std::string BG_Selected = "BG";
    static inline std::string ShowHelp1 = "showHelp1";
    static inline std::string ShowHelp2 = "showHelp2";
    static inline std::string SelectedSpinner = "spinner";
    // "newSpinner" + k holds 1 while spinner k, won as a gift, has not been seen in the shop yet
    // (absent or 0 otherwise). A save from before the mark simply has no spinner marked.
    static inline std::string NewSpinner = "newSpinner";
    // Coins collected on the result page that have not reached the wallet yet (the second of
    // flying coins, or waiting for a popup to close). Stored at COLLECT, so a game that ends
    // before they land (a kill, a power cut, a closed tab) pays them at its next start.
    static inline std::string Collected_Coins = "collectedCoins";

    static void AddCoins(int coinscount);
    static void ReduceCoins(int coinscount);
    static int GetCoins();

    // COLLECT: the coins are the player's from now on, stored apart from the wallet until they land.
    static void CollectCoins(int coinscount);
    // The award lands: coinscount collected coins move into the wallet, in one commit.
    static void LandCollectedCoins(int coinscount);
    // Every collected coin not yet landed goes to the wallet in one commit (the quit, and the
    // start after a game that ended before they landed); returns how many.
    static int PayCollectedCoins();

    // The stored video bonus. The game only ever stores 1000, 1100, ... 1500; anything else found
    // there (an edited or damaged save) is read as the nearest of those, with a warning, so the
    // payment can neither overflow nor take coins away.
    static float GetVideoCoins();
};
