// The class and interface ids of the base module, bytes in storage order.
#include "mtbaseapi/mtapiids.h"

using mtapiid::FromHex;

// Ties each class name and its interface name to their ids, each written as 32 hex digits for 16
// bytes. The array's length is emMtCls_Num, so a row too many does not compile, but a row too few
// goes unnoticed and leaves an empty row at the end. The local and the remote data share carry
// different interface ids, which lets a query for the remote interface tell them apart.
const TMtClassIdRow g_atMtBaseClassIds[emMtCls_Num] = {
    {"CMtBaseApi", FromHex("1b47228c903daf4993cda03a2419b912"), "IMtBaseApi", FromHex("f3bd99db418ae1469741356a8d15272a")},
    {"CMtBaseFSet", FromHex("cbee6660c4f5ad47bcf057e73a52f2e1"), "IMtBaseFSet", FromHex("186600ead1fb85498b45652106119098")},
    {"CMtUser", FromHex("506d93ec30e3a94b8696bb1872d36e7e"), "IMtUser", FromHex("35e72a240b344e45a0dbc713af5c226d")},
    {"CMtEntity", FromHex("bea9b614205b224f90b99bb9961ac8b2"), "IMtEntity", FromHex("b3662f9c270234429bfd526d84c63ab2")},
    {"CMtLocDataShare", FromHex("47f260d45e384d48854ada1454a67c3a"), "IMtDataShare", FromHex("a4172de97e94974294761b898fa2ba95")},
    {"CMtRmtDataShare", FromHex("d4981babd5b03341a3774e57b2bd8040"), "IMtRmtDataShare", FromHex("c3aa8b93efd5ca4ead477fed0556969d")},
    {"CMtserviceCtrl", FromHex("7a5ae8538b7d5f4ca20be59dd1859cec"), "IMtserviceCtrl", FromHex("20e495ab0ffb1b49890c4cf290aefce7")},
    {"CMtServerLogin", FromHex("b137c0625e91a24ba6a2a8e5eb2bbc7f"), "IMtServerLogin", FromHex("36f3ea26dfa0cb419ee14fc77d122ad3")},
    {"CMtCommon", FromHex("4c78ec95bdc93440a9921d7459da6d10"), "IMtCommon", FromHex("cff1175b02ea7f47bcf93d8023405811")},
    {"CMtNetwork", FromHex("1c29365e6cfe0342b4bf5cb4e5100f3d"), "IMtNetwork", FromHex("ce4f93dca30dc34493f5e606c40f4774")},
    {"CMtAgent", FromHex("a38f6b5035c3f44885c779014ae42549"), "IMtAgent", FromHex("7a655a1b6e7905448a08b9613a8f1c89")},
};
