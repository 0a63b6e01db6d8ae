CREATE TABLE [dbo].[ZTDB] (
 [ztid] int IDENTITY (1, 1) NOT NULL PRIMARY KEY,
 [dbname] nvarchar (128) NULL,
 [ztname] nvarchar (128) NULL
)
