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

    static void AddCoins(int coinscount);
    static void ReduceCoins(int coinscount);
    static int GetCoins();
};
