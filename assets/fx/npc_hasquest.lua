-- A villager has something to tell the player: golden glints swirl inside the marker's bubble, blended over
-- its white so they show on it.

pAge = Allocate( 1 )
SetNumParticles( 40 )
SetTexture( "spark.png" )
SetBlendMode( kBlendNormal )

pPosition:Init( dLocus + f2dRotation( fOpenCycle( 0, 6.2831853, 8 ) ) * 9 )
pScale:Init( fRange( 0.6, 0.9 ) )
pColor:Init( Color( 0.95, 0.65, 0.05, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0, 0.3, 1, 0.4, 0 ) ) )
Anim( fExpire( fLess( 0.9, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 14, seconds * 1000 ) )
end
